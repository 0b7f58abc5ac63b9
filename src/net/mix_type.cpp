#include "net/mix_type.h"

#include "net/typed_json.h"

MixType MixType::fromJson(const Json &json)
{
    const Json &object = TypedJson::object(json, "mix_type item");
    return MixType{TypedJson::optString(object, "name"), TypedJson::optInt(object, "id")};
}

Json MixType::toJson() const
{
    Json json = Json::object();
    json["name"] = TypedJson::orNull(name);
    json["id"] = TypedJson::orNull(id);
    return json;
}
