#include "net/prompt_type_sub_item.h"

#include "net/typed_json.h"

PromptTypeSubItem PromptTypeSubItem::fromJson(const Json &json)
{
    const Json &object = TypedJson::object(json, "prompt_type sub item");
    return PromptTypeSubItem{TypedJson::optInt(object, "id"), TypedJson::optString(object, "name")};
}

Json PromptTypeSubItem::toJson() const
{
    Json json = Json::object();
    json["id"] = TypedJson::orNull(id);
    json["name"] = TypedJson::orNull(name);
    return json;
}
