#pragma once

#include "core/json_fwd.h"

#include <QString>

#include <optional>

// A sub-category of the prompt library.
struct PromptTypeSubItem {
    std::optional<qint64> id;
    std::optional<QString> name;

    static PromptTypeSubItem fromJson(const Json &json);
    Json toJson() const;
};
