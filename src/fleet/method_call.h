#pragma once

#include "core/json.h"

#include <QString>

// A named call that another window addressed to this one; `arguments` is null when none were sent.
struct MethodCall {
    QString method;
    Json arguments;
};
