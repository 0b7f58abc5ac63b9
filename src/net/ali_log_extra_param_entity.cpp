/*
 * Converts the run-time record to and from a JSON object, under the same two keys both ways.
 */
#include "net/ali_log_extra_param_entity.h"

#include "core/json.h"
#include "model/optional_json.h"
#include "model/typed_json.h"

AliLogExtraParamEntity AliLogExtraParamEntity::fromJson(const Json &json)
{
    TypedJson::requireObject(json, "ali_log_extra_params");
    const Json &object = json;
    // Filled by position: both fields are integers, so a changed order would compile and swap
    // them.
    return AliLogExtraParamEntity{OptionalJson::integer(object, "firstStartTime").value_or(0),
                                  OptionalJson::integer(object, "totalGameTime").value_or(0)};
}

Json AliLogExtraParamEntity::toJson() const
{
    Json json = Json::object();
    json["firstStartTime"] = firstStartTime;
    json["totalGameTime"] = totalGameTime;
    return json;
}
