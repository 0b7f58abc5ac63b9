/*
 * Converts one style category between JSON and its struct; reading demands an object first, and
 * both keys are written even when a value is unset.
 */
#include "net/mix_type.h"

#include "core/json.h"
#include "model/optional_json.h"
#include "model/typed_json.h"

MixType MixType::fromJson(const Json &json)
{
    TypedJson::requireObject(json, "mix_type item");
    const Json &object = json;
    return MixType{OptionalJson::text(object, "name"), OptionalJson::integer(object, "id")};
}

Json MixType::toJson() const
{
    Json json = Json::object();
    json["name"] = OptionalJson::orNull(name);
    json["id"] = OptionalJson::orNull(id);
    return json;
}
