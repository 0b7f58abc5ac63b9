/*
 * Converts the small persistent flags to and from JSON, reading through the lenient converter so
 * that bad data gives the default.
 */
#include "model/global_data_entity.h"

#include "core/json.h"
#include "core/safe_convert.h"

GlobalDataEntity GlobalDataEntity::fromJson(const Json &map)
{
    GlobalDataEntity e;
    e.cropUserGuide = static_cast<int>(SafeConvert::asInt(map, "crop_user_guide"));
    return e;
}

Json GlobalDataEntity::toJson() const
{
    return Json{{"crop_user_guide", cropUserGuide}};
}
