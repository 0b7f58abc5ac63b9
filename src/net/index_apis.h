#pragma once

#include "model/mix_style.h"
#include "model/new_version_entity.h"
#include "net/base_response.h"
#include "net/forbidden_word.h"

#include <QtGlobal>

#include <qcoro/qcorotask.h>

// The start-up calls of the backend: version check, forbidden words, style lists.
class IndexApis {
public:
    // isUser: the user asked (the settings menu), not the start-up check.
    static QCoro::Task<BaseResponse<NewVersionEntity>> checkVersion(bool isUser);
    static QCoro::Task<BaseResponse<ForbiddenWord>> getForbiddenWord();
    // Always the first page of the style category `tid`.
    static QCoro::Task<BaseResponse<MixStyle>> getMixStyleList(qint64 tid);
};
