#include "net/prompt_type_item.h"

#include "net/typed_json.h"

PromptTypeItem PromptTypeItem::fromJson(const Json &json)
{
    const Json &object = TypedJson::object(json, "prompt_type item");
    PromptTypeItem item{TypedJson::optInt(object, "id"), TypedJson::optString(object, "name"), {}};
    for (const Json &sub : TypedJson::requiredList(object, "sub"))
        item.sub.push_back(PromptTypeSubItem::fromJson(sub));
    return item;
}

Json PromptTypeItem::toJson() const
{
    Json json = Json::object();
    json["id"] = TypedJson::orNull(id);
    json["name"] = TypedJson::orNull(name);
    Json list = Json::array();
    for (const PromptTypeSubItem &item : sub)
        list.push_back(item.toJson());
    json["sub"] = std::move(list);
    return json;
}
