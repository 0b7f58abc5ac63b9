#include "net/local_user_info.h"

#include "net/typed_json.h"

LocalUserInfo LocalUserInfo::fromJson(const Json &json)
{
    const Json &object = TypedJson::object(json, "key_user_info");
    return LocalUserInfo{TypedJson::optString(object, "token"), TypedJson::optString(object, "uuid"),
                         TypedJson::optInt(object, "create_time")};
}

Json LocalUserInfo::toJson() const
{
    Json json = Json::object();
    json["token"] = TypedJson::orNull(token);
    json["uuid"] = TypedJson::orNull(uuid);
    json["create_time"] = TypedJson::orNull(createTime);
    return json;
}
