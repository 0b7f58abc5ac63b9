/*
 * Converts a category and its nested sub-categories to and from JSON; the object check comes
 * before the fields are read.
 */
#include "net/prompt_type_item.h"

#include "core/json.h"
#include "model/optional_json.h"
#include "model/typed_json.h"

PromptTypeItem PromptTypeItem::fromJson(const Json &json)
{
    TypedJson::requireObject(json, "prompt_type item");
    const Json &object = json;
    return PromptTypeItem{OptionalJson::integer(object, "id"), OptionalJson::text(object, "name"),
                          TypedJson::records<PromptTypeSubItem>(TypedJson::list(object, "sub"))};
}

Json PromptTypeItem::toJson() const
{
    // Starting from an object and assigning each key keeps "id", "name" and "sub" present even
    // when a value is missing.
    Json json = Json::object();
    json["id"] = OptionalJson::orNull(id);
    json["name"] = OptionalJson::orNull(name);
    json["sub"] = TypedJson::toJsonList(sub);
    return json;
}
