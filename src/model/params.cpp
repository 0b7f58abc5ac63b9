/*
 * Builds the settings record of one generation and carries it through JSON. forGeneration() fills
 * it from the user's parameters and the fixed export file names; toJson() and fromJson() use the
 * same 16 keys, so a key changed in one must change in the other. textForm() is the separate last
 * step that turns a JSON value into script text.
 */
#include "model/params.h"

#include "core/number_text.h"
#include "core/safe_convert.h"
#include "model/ai_params_entity.h"
#include "model/export_folder.h"

Params Params::forGeneration(const AIParamsEntity &entity, const QString &outputFolder)
{
    // includeFolder, callbackTag and callbackFileName are not set here and stay empty.
    Params p;
    p.pid = entity.pid;
    p.type = entity.operateKey;
    p.padding = 6;
    // Only text_to_pic with followSelection off gives 0; every other operation gives 1, whatever
    // followSelection says.
    p.is_follow_size = entity.operateKey == AIOperateKey::text_to_pic && !entity.followSelection ? 0 : 1;
    // The casts make both numbers reals, so a width of 512 reaches the script as "512.0" and not
    // as "512".
    p.input_size = Json::array({static_cast<double>(entity.generateWidth()),
                                static_cast<double>(entity.generateHeight())});
    p.amplify = entity.upscalingResize;
    p.outputFolder = outputFolder;
    p.config_file_name = ExportFolder::configFile;
    p.origin_file_name = ExportFolder::originFile;
    p.mask_file_name = ExportFolder::maskFile;
    p.extend_file_name = ExportFolder::extendFile;
    p.extend_ori_file_name = ExportFolder::extendOriFile;
    p.ai_file_name = ExportFolder::aiFile;
    return p;
}

Params Params::fromJson(const Json &map)
{
    // The member defaults do not survive for missing keys: an empty object gives is_follow_size 0
    // and amplify 0, where a default record has 1, and input_size [] instead of [0, 0].
    Params p;
    p.pid = SafeConvert::asString(map, "pid");
    p.type = AIOperateKeyFromString(SafeConvert::asString(map, "type"));
    p.includeFolder = SafeConvert::asString(map, "include_folder");
    p.callbackTag = SafeConvert::asString(map, "callback_tag");
    p.padding = SafeConvert::asDouble(map, "padding");
    p.is_follow_size = static_cast<int>(SafeConvert::asInt(map, "is_follow_size"));
    // The elements stay JSON values, so integers and reals remain distinct when a record is copied
    // between windows.
    p.input_size = SafeConvert::asList(map, "input_size");
    p.amplify = static_cast<int>(SafeConvert::asInt(map, "amplify"));
    p.outputFolder = SafeConvert::asString(map, "output_folder");
    p.callbackFileName = SafeConvert::asString(map, "callback_file_name");
    p.config_file_name = SafeConvert::asString(map, "config_file_name");
    p.origin_file_name = SafeConvert::asString(map, "origin_file_name");
    p.mask_file_name = SafeConvert::asString(map, "mask_file_name");
    p.extend_file_name = SafeConvert::asString(map, "extend_file_name");
    p.extend_ori_file_name = SafeConvert::asString(map, "extend_ori_file_name");
    p.ai_file_name = SafeConvert::asString(map, "ai_file_name");
    return p;
}

// Texts go through utf8(): the record fills the plug-in's script, where a text that lost a lone
// surrogate half to "?" could name another generation's folder.
Json Params::toJson() const
{
    return Json{
        {"pid", SafeConvert::utf8(pid)},
        {"type", SafeConvert::utf8(AIOperateKeyExtension::name(type))},
        {"include_folder", SafeConvert::utf8(includeFolder)},
        {"callback_tag", SafeConvert::utf8(callbackTag)},
        {"padding", padding},
        {"is_follow_size", is_follow_size},
        {"input_size", input_size},
        {"amplify", amplify},
        {"output_folder", SafeConvert::utf8(outputFolder)},
        {"callback_file_name", SafeConvert::utf8(callbackFileName)},
        {"config_file_name", SafeConvert::utf8(config_file_name)},
        {"origin_file_name", SafeConvert::utf8(origin_file_name)},
        {"mask_file_name", SafeConvert::utf8(mask_file_name)},
        {"extend_file_name", SafeConvert::utf8(extend_file_name)},
        {"extend_ori_file_name", SafeConvert::utf8(extend_ori_file_name)},
        {"ai_file_name", SafeConvert::utf8(ai_file_name)},
    };
}

QString Params::textForm(const Json &value)
{
    // Lists recurse, so nested lists and mixed elements follow the same rules: [512.0, 768.0]
    // gives "[512.0, 768.0]" and an empty list "[]". dump() would not do here, as it leaves out
    // the blank after the comma and puts texts in quotes.
    if (value.is_array()) {
        QStringList items;
        for (const Json &item : value)
            items.append(textForm(item));
        return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    // An object is written as compact JSON, so texts inside it do keep their quotes.
    if (value.is_object())
        return QString::fromStdString(value.dump());
    if (value.is_null())
        return QStringLiteral("null");
    // Texts, integers, reals (always with a fraction) and bools as the lenient reader spells them.
    return SafeConvert::toString(value);
}
