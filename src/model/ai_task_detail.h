#pragma once

#include "core/json_fwd.h"

#include <QString>

// The progress of a generation task as its server reports it: the private task server's polls,
// and the cloud's task state (AiMachineDetail), which adds the machine it runs on.
class AiTaskDetail {
public:
    qint64 total = 0;
    qint64 progress = 0;
    qint64 sort = 0;       // place in the queue
    qint64 time = 0;
    QString output;        // the Base64 picture once a private task is done
    qint64 waitCount = 0;  // number of waiting tasks

    // Strict, as the task server's poll answers it: "total", "progress", "sort" and "time" must be
    // integers; "output" a text or null (empty); "wait_count" an integer, null or missing (0).
    // Anything else throws JsonTypeError.
    static AiTaskDetail fromJson(const Json &map);
    Json toJson() const;
    bool operator==(const AiTaskDetail &) const = default;

protected:
    // Reads the fields both servers answer. `countersRequired`: the four counters must be
    // present, as the task server always sends them; otherwise an absent one reads as 0.
    void readProgress(const Json &map, bool countersRequired);
};
