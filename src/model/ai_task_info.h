#pragma once

#include "core/json_fwd.h"

#include <QString>

// The answer of a cloud task submit.
class AiTaskInfo {
public:
    QString taskId;
    QString outputName;

    static AiTaskInfo fromJson(const Json &map);
    Json toJson() const;
    bool operator==(const AiTaskInfo &) const = default;
};
