/*
 * Converts a sub-category to and from JSON, checking for an object before reading its two optional
 * fields.
 */
#include "net/prompt_type_sub_item.h"

#include "core/json.h"
#include "model/optional_json.h"
#include "model/typed_json.h"

PromptTypeSubItem PromptTypeSubItem::fromJson(const Json &json)
{
    TypedJson::requireObject(json, "prompt_type sub item");
    const Json &object = json;
    return PromptTypeSubItem{OptionalJson::integer(object, "id"), OptionalJson::text(object, "name")};
}

Json PromptTypeSubItem::toJson() const
{
    // Both keys are written even when their values are missing.
    Json json = Json::object();
    json["id"] = OptionalJson::orNull(id);
    json["name"] = OptionalJson::orNull(name);
    return json;
}
