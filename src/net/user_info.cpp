/*
 * Converts the login answer's user to and from JSON; both directions use the same four keys, so a
 * key renamed in one must be renamed in the other.
 */
#include "net/user_info.h"

#include "core/json.h"
#include "core/safe_convert.h"

UserInfo UserInfo::fromJson(const Json &json)
{
    return UserInfo{SafeConvert::asString(json, "token"), SafeConvert::asString(json, "uuid"),
                    SafeConvert::asString(json, "code"), SafeConvert::asInt(json, "create_time")};
}

Json UserInfo::toJson() const
{
    Json json = Json::object();
    json["token"] = token.toStdString();
    json["uuid"] = uuid.toStdString();
    json["code"] = code.toStdString();
    json["create_time"] = createTime;
    return json;
}
