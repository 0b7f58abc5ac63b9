#pragma once

#include "model/mix_style.h"
#include "model/new_version_entity.h"
#include "net/base_response.h"
#include "net/forbidden_word.h"
#include "net/netx.h"

#include <QtGlobal>

#include <qcoro/qcorotask.h>

// The start-up calls of the backend: version check, forbidden words, style lists. A call keeps its
// own copy of the sender, so the object may go away while the call runs.
class IndexApis {
public:
    explicit IndexApis(NetX netx);

    // isUser: the user asked (the settings menu), not the start-up check.
    QCoro::Task<BaseResponse<NewVersionEntity>> checkVersion(bool isUser) const;
    QCoro::Task<BaseResponse<ForbiddenWord>> getForbiddenWord() const;
    // Always the first page of the style category `tid`.
    QCoro::Task<BaseResponse<MixStyle>> getMixStyleList(qint64 tid) const;

private:
    NetX m_netx;
};
