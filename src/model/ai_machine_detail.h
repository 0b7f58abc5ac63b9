#pragma once

#include "model/ai_task_detail.h"

// The state of a cloud task. Once the task has left the queue, alApi and alToken name the
// generation machine assigned to it and the token to reach it.
class AiMachineDetail : public AiTaskDetail {
public:
    QString alApi;
    QString alToken;

    bool hasMachine() const { return !alApi.isEmpty() && !alToken.isEmpty(); }

    // Lenient where the task server's reader is strict: an absent or null counter reads as 0.
    static AiMachineDetail fromJson(const Json &map);
    Json toJson() const;
    bool operator==(const AiMachineDetail &) const = default;
};
