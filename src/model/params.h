#pragma once

#include "core/json.h"
#include "model/ai_operate_key.h"

#include <QString>

class AIParamsEntity;

// The file names and settings passed with every Photoshop command of one generation; each JSON
// key fills the placeholder "${key}" of the command's script. A record is copied between windows
// by writing it to JSON and reading it back, so the JSON form is the record.
//
// The default record is the empty one a tool window starts with until it receives the record of
// the picture it works on.
class Params {
public:
    QString pid;
    AIOperateKey type = AIOperateKey::repaint;
    QString includeFolder;
    QString callbackTag;
    double padding = 0;
    int is_follow_size = 1;
    // Width and height to generate. Each number keeps its kind (integer or real), because the
    // script receives it in its text form: [0, 0] and [512.0, 768.0] are both what callers send.
    Json input_size = Json::array({0, 0});
    int amplify = 1;
    QString outputFolder;  // ends with "/"
    QString callbackFileName;
    QString config_file_name;
    QString origin_file_name;
    QString mask_file_name;
    QString extend_file_name;
    QString extend_ori_file_name;
    QString ai_file_name;

    // The record the main panel starts a generation with, in the export folder `outputFolder`.
    static Params forGeneration(const AIParamsEntity &entity, const QString &outputFolder);

    // Lenient: a missing or mistyped value reads as "", 0, 0.0 or []; an unknown or missing
    // operation reads as repaint.
    static Params fromJson(const Json &map);
    // The 16 keys in their fixed order; the operation by its name.
    Json toJson() const;

    // The text a value takes in a script placeholder: a text unchanged, an integer in decimal
    // digits, a real in its shortest form with a fraction ("6.0"), a list as "[a, b]".
    static QString textForm(const Json &value);

    bool operator==(const Params &) const = default;
};
