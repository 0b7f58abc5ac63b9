// Pixvane's script library for Photoshop. Pixvane appends one call (RunGetSelectionConfig(),
// RunGetImage() or RunPushImage()) and fills the parameter literal below before it sends the script.
//
// Every parameter lives in this one JSON literal: texts are filled as escaped string content and
// numbers only from numbers, so no value can change what the script does, and the literal stays
// readable as JSON (the plug-in simulator reads it).
#target photoshop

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

// Photoshop stops a script at an #include whose file it cannot find, where no try/catch of the
// script sees it, and Pixvane would wait out its time limit for an answer that never comes. Each
// part declares a function, and function declarations exist before the first line runs, those of
// pasted parts too: a part whose function is missing is answered for here, before its #include
// stops the script.
answerForMissingParts(PIXVANE_PARAMS, {
    "json2.js": typeof installJson,
    "utils.js": typeof writeTextFile,
    "run.jsx": typeof runCommand,
    "pixvane.jsx": typeof RunGetImage
});

function answerForMissingParts(params, parts) {
    var missing = [];
    for (var name in parts) {
        if (parts.hasOwnProperty(name) && parts[name] !== "function") {
            missing.push(name);
        }
    }
    if (missing.length === 0) {
        return;
    }
    var quote = function (text) {
        return "\"" + String(text).replace(/\\/g, "\\\\").replace(/"/g, "\\\"") + "\"";
    };
    var file = new File(params.output_folder + params.callback_file_name);
    if (file.open("w")) {
        file.encoding = "UTF-8";
        file.write("{\"code\":-1999,\"msg\":" + quote("the script library is incomplete: " + missing.join(", ")
            + " not found in " + params.include_folder) + ",\"callback_tag\":" + quote(params.callback_tag) + "}");
        file.close();
    }
}

#include "json2.js"
#include "utils.js"
#include "run.jsx"
#include "pixvane.jsx"
