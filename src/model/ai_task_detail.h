#pragma once

#include "core/json_fwd.h"

#include <QString>

// The progress of a task on a private task server, as the private engine builds it.
class AiTaskDetail {
public:
    qint64 total = 0;
    qint64 progress = 0;
    qint64 sort = 0;
    qint64 time = 0;
    QString output;  // the Base64 picture once the task is done
    qint64 waitCount = 0;

    // Strict, as the task server's poll answers it: "total", "progress", "sort" and "time" must be
    // integers; "output" a text or null (empty); "wait_count" an integer, null or missing (0).
    // Anything else throws JsonTypeError.
    static AiTaskDetail fromJson(const Json &map);
    Json toJson() const;
    bool operator==(const AiTaskDetail &) const = default;
};
