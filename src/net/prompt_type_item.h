#pragma once

#include "core/json.h"
#include "net/prompt_type_sub_item.h"

#include <QString>

#include <optional>
#include <vector>

// A category of the prompt library with its sub-categories.
struct PromptTypeItem {
    std::optional<qint64> id;
    std::optional<QString> name;
    std::vector<PromptTypeSubItem> sub;

    static PromptTypeItem fromJson(const Json &json);
    Json toJson() const;
};
