#pragma once

#include "core/json_fwd.h"
#include "net/prompt_type_sub_item.h"

#include <QString>

#include <optional>
#include <QList>

// A category of the prompt library with its sub-categories.
struct PromptTypeItem {
    std::optional<qint64> id;
    std::optional<QString> name;
    QList<PromptTypeSubItem> sub;

    static PromptTypeItem fromJson(const Json &json);
    Json toJson() const;
};
