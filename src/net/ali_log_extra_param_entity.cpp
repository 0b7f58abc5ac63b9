#include "net/ali_log_extra_param_entity.h"

#include "net/typed_json.h"

AliLogExtraParamEntity AliLogExtraParamEntity::fromJson(const Json &json)
{
    const Json &object = TypedJson::object(json, "ali_log_extra_params");
    return AliLogExtraParamEntity{TypedJson::optInt(object, "firstStartTime").value_or(0),
                                  TypedJson::optInt(object, "totalGameTime").value_or(0)};
}

Json AliLogExtraParamEntity::toJson() const
{
    Json json = Json::object();
    json["firstStartTime"] = firstStartTime;
    json["totalGameTime"] = totalGameTime;
    return json;
}
