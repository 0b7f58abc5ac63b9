/*
 * Converts the preference user record between JSON and its struct, writing the same three keys
 * whether or not a value is set.
 */
#include "net/local_user_info.h"

#include "core/json.h"
#include "model/optional_json.h"
#include "model/typed_json.h"

LocalUserInfo LocalUserInfo::fromJson(const Json &json)
{
    TypedJson::requireObject(json, "key_user_info");
    const Json &object = json;
    // The values fill the struct by position, so swapping token and uuid would still compile.
    return LocalUserInfo{OptionalJson::text(object, "token"), OptionalJson::text(object, "uuid"),
                         OptionalJson::integer(object, "create_time")};
}

Json LocalUserInfo::toJson() const
{
    Json json = Json::object();
    json["token"] = OptionalJson::orNull(token);
    json["uuid"] = OptionalJson::orNull(uuid);
    json["create_time"] = OptionalJson::orNull(createTime);
    return json;
}
