/*
 * Builds the login record from the answer's JSON and writes it back, with each nested part
 * converted by its own type. The keys mix camelCase and snake_case, so reading and writing must
 * use exactly the same spelling or a round trip loses the field.
 */
#include "net/login_entity.h"

#include "core/json.h"
#include "core/safe_convert.h"
#include "model/optional_json.h"
#include "model/typed_json.h"

LoginEntity LoginEntity::fromJson(const Json &json)
{
    LoginEntity entity;
    entity.baseInfo = BaseInfo::fromJson(SafeConvert::asMap(json, "baseInfo"));
    entity.qiniuToken = QiniuToken::fromJson(SafeConvert::asMap(json, "qiniu_token"));
    entity.serverTime = SafeConvert::asInt(json, "server_time");
    entity.groupConfig = GroupConfig::fromJson(SafeConvert::asMap(json, "group_config"));
    entity.userInfo = UserInfo::fromJson(SafeConvert::asMap(json, "userInfo"));
    // These two lists take the strict reader, since a value that is not a list must fail here;
    // prompt_type below goes through SafeConvert instead.
    entity.mixType = TypedJson::records<MixType>(TypedJson::list(json, "mix_type"));
    entity.fontType = TypedJson::records<ArtFontType>(TypedJson::list(json, "font_type"));
    entity.promptType = TypedJson::records<PromptTypeItem>(SafeConvert::asList(json, "prompt_type"));
    return entity;
}

Json LoginEntity::toJson() const
{
    Json json = Json::object();
    json["baseInfo"] = baseInfo.toJson();
    json["qiniu_token"] = qiniuToken.toJson();
    json["server_time"] = serverTime;
    json["group_config"] = groupConfig.toJson();
    json["userInfo"] = userInfo.toJson();
    json["mix_type"] = TypedJson::toJsonList(mixType);
    json["font_type"] = TypedJson::toJsonList(fontType);
    json["prompt_type"] = TypedJson::toJsonList(promptType);
    return json;
}
