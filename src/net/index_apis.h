#pragma once

#include "net/base_response.h"
#include "net/forbidden_word.h"

#include <qcoro/qcorotask.h>

// The start-up calls of the backend: version check, forbidden words, style lists.
class IndexApis {
public:
    static QCoro::Task<BaseResponse<ForbiddenWord>> getForbiddenWord();
};
