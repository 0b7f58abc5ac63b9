#pragma once

#include "core/json.h"

#include <QString>

#include <optional>

// A bridge reply without typed data.
struct EmptyResult {
    std::optional<QString> code;
    Json data;
    std::optional<QString> msg;

    // Lenient: a missing or null "code" or "msg" is none, a value of another type its text.
    static EmptyResult fromJson(const Json &json);
    // The keys "code", "data", "msg" in this order; none is written as null.
    Json toJson() const;
};
