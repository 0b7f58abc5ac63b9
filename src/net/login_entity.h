#pragma once

#include "core/json_fwd.h"
#include "net/art_font_type.h"
#include "net/base_info.h"
#include "net/group_config.h"
#include "net/mix_type.h"
#include "net/prompt_type_item.h"
#include "net/qiniu_token.h"
#include "net/user_info.h"

#include <QList>

// The data of the login answer. The nested records read leniently; "mix_type" and "font_type"
// must hold lists, and each "prompt_type" element must be an object.
struct LoginEntity {
    BaseInfo baseInfo;
    QiniuToken qiniuToken;
    qint64 serverTime = 0;
    GroupConfig groupConfig;
    UserInfo userInfo;
    QList<MixType> mixType;
    QList<ArtFontType> fontType;
    QList<PromptTypeItem> promptType;

    static LoginEntity fromJson(const Json &json);
    Json toJson() const;
};
