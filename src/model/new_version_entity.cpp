/*
 * Reads and writes the description of a new program version, field by field, through lenient
 * converters and without first requiring an object. The keys mix two spellings, such as
 * version_name and confirmText, and both directions must agree on each one for a record to survive
 * a round trip.
 */
#include "model/new_version_entity.h"

#include "core/json.h"
#include "core/safe_convert.h"

NewVersionEntity NewVersionEntity::fromJson(const Json &map)
{
    NewVersionEntity e;
    e.versionName = SafeConvert::asString(map, "version_name");
    // The cast means the value must fit an int; the same holds for the other numbers below.
    e.versionValue = static_cast<int>(SafeConvert::asInt(map, "version_value"));
    e.title = SafeConvert::asString(map, "title");
    e.confirmText = SafeConvert::asString(map, "confirmText");
    e.cancelText = SafeConvert::asString(map, "cancelText");
    e.completeText = SafeConvert::asString(map, "completeText");
    e.md5 = SafeConvert::asString(map, "md5");
    e.url = SafeConvert::asString(map, "url");
    e.infoCode = SafeConvert::asString(map, "infoCode");
    e.forceUpdate = static_cast<int>(SafeConvert::asInt(map, "forceUpdate"));
    // Read as a bool, unlike forceUpdate and needWifi, which stay numbers in both directions.
    e.loadData = SafeConvert::asBool(map, "loadData");
    e.needWifi = static_cast<int>(SafeConvert::asInt(map, "needWifi"));
    e.type = static_cast<int>(SafeConvert::asInt(map, "type"));
    e.homepage = static_cast<int>(SafeConvert::asInt(map, "homepage"));
    return e;
}

Json NewVersionEntity::toJson() const
{
    // Each key is written even when its text is empty or its number 0, so the output has the same
    // shape for every record.
    return Json{
        {"version_name", versionName.toStdString()},
        {"version_value", versionValue},
        {"title", title.toStdString()},
        {"confirmText", confirmText.toStdString()},
        {"cancelText", cancelText.toStdString()},
        {"completeText", completeText.toStdString()},
        {"md5", md5.toStdString()},
        {"url", url.toStdString()},
        {"infoCode", infoCode.toStdString()},
        {"forceUpdate", forceUpdate},
        {"loadData", loadData},
        {"needWifi", needWifi},
        {"type", type},
        {"homepage", homepage},
    };
}
