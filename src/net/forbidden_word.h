#pragma once

#include "core/json_fwd.h"

#include <QStringList>

// The data of the forbidden-word answer.
struct ForbiddenWord {
    QStringList word;

    // "word" must hold a list.
    static ForbiddenWord fromJson(const Json &json);
};
