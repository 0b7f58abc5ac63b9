/*
 * Converts a command's answer from and to JSON, with the tag stored under the key callback_tag in
 * both directions, so an answer written here reads back the same.
 */
#include "photoshop/ps_cmd_response_entity.h"

#include "core/json.h"
#include "core/safe_convert.h"

PSCmdResponseEntity PSCmdResponseEntity::fromJson(const Json &map)
{
    PSCmdResponseEntity entity;
    entity.code = static_cast<int>(SafeConvert::asInt(map, "code"));
    entity.msg = SafeConvert::asString(map, "msg");
    entity.callbackTag = SafeConvert::asString(map, "callback_tag");
    return entity;
}

Json PSCmdResponseEntity::toJson() const
{
    return Json{{"code", code}, {"msg", msg.toStdString()}, {"callback_tag", callbackTag.toStdString()}};
}
