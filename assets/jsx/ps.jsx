// Pixvane's script library for Photoshop. Pixvane appends one call (RunGetSelectionConfig(),
// RunGetImage() or RunPushImage()) and fills the parameter literal below before it sends the script.
//
// Every parameter lives in this one JSON literal: texts are filled as escaped string content and
// numbers only from numbers, so no value can change what the script does, and the literal stays
// readable as JSON (the plug-in simulator reads it).
#target photoshop
#include "json2.js"
#include "utils.js"
#include "run.jsx"
#include "pixvane.jsx"

var PIXVANE_PARAMS = /*pixvane:params*/{
    "pid": "${pid}",
    "type": "${type}",
    "include_folder": "${include_folder}",
    "callback_tag": "${callback_tag}",
    "padding": ${padding},
    "is_follow_size": ${is_follow_size},
    "input_size": ${input_size},
    "amplify": ${amplify},
    "output_folder": "${output_folder}",
    "callback_file_name": "${callback_file_name}",
    "config_file_name": "${config_file_name}",
    "origin_file_name": "${origin_file_name}",
    "mask_file_name": "${mask_file_name}",
    "extend_file_name": "${extend_file_name}",
    "extend_ori_file_name": "${extend_ori_file_name}",
    "ai_file_name": "${ai_file_name}",
    "extra_data": ${extra_data},
    "DEBUG": "${DEBUG}"
}/*pixvane:params-end*/;
