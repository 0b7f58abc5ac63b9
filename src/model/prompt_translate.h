#pragma once

#include "core/json_fwd.h"

#include <QString>

// The answer of the prompt translation.
class PromptTranslate {
public:
    QString translate;

    static PromptTranslate fromJson(const Json &map);
    Json toJson() const;
    bool operator==(const PromptTranslate &) const = default;
};
