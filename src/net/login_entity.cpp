#include "net/login_entity.h"

#include "core/safe_convert.h"
#include "net/typed_json.h"

namespace {

template<typename T>
Json listJson(const std::vector<T> &items)
{
    Json list = Json::array();
    for (const T &item : items)
        list.push_back(item.toJson());
    return list;
}

} // namespace

LoginEntity LoginEntity::fromJson(const Json &json)
{
    LoginEntity entity;
    entity.baseInfo = BaseInfo::fromJson(SafeConvert::asMap(json, "baseInfo"));
    entity.qiniuToken = QiniuToken::fromJson(SafeConvert::asMap(json, "qiniu_token"));
    entity.serverTime = SafeConvert::asInt(json, "server_time");
    entity.groupConfig = GroupConfig::fromJson(SafeConvert::asMap(json, "group_config"));
    entity.userInfo = UserInfo::fromJson(SafeConvert::asMap(json, "userInfo"));
    for (const Json &item : TypedJson::requiredList(json, "mix_type"))
        entity.mixType.push_back(MixType::fromJson(item));
    for (const Json &item : TypedJson::requiredList(json, "font_type"))
        entity.fontType.push_back(ArtFontType::fromJson(item));
    for (const Json &item : SafeConvert::asList(json, "prompt_type"))
        entity.promptType.push_back(PromptTypeItem::fromJson(item));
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
    json["mix_type"] = listJson(mixType);
    json["font_type"] = listJson(fontType);
    json["prompt_type"] = listJson(promptType);
    return json;
}
