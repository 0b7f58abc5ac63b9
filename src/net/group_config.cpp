/*
 * Converts the group's engine settings to and from a JSON object under the same three keys, so
 * fromJson() reads back what toJson() writes.
 */
#include "net/group_config.h"

#include "core/json.h"
#include "core/safe_convert.h"

GroupConfig GroupConfig::fromJson(const Json &json)
{
    return GroupConfig{SafeConvert::asString(json, "type"), SafeConvert::asString(json, "name"),
                       SafeConvert::asString(json, "host")};
}

Json GroupConfig::toJson() const
{
    Json json = Json::object();
    json["type"] = type.toStdString();
    json["name"] = name.toStdString();
    json["host"] = host.toStdString();
    return json;
}
