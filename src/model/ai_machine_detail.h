#pragma once

#include "core/json_fwd.h"

#include <QString>

// The state of a cloud task. Once the task has left the queue, alApi and alToken name the
// generation machine assigned to it and the token to reach it.
class AiMachineDetail {
public:
    qint64 total = 0;
    qint64 progress = 0;
    qint64 sort = 0;       // place in the queue
    qint64 time = 0;
    QString output;
    qint64 waitCount = 0;  // number of waiting tasks
    QString alApi;
    QString alToken;

    bool hasMachine() const { return !alApi.isEmpty() && !alToken.isEmpty(); }

    static AiMachineDetail fromJson(const Json &map);
    Json toJson() const;
    bool operator==(const AiMachineDetail &) const = default;
};
