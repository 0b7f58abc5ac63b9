// IAIMachine: an engine whose jobs run on a generation machine the backend assigns.

#pragma once

#include "core/json_fwd.h"
#include "engine/ai_result.h"
#include "model/ai_operate_key.h"

#include <qcoro/qcorotask.h>

// What the cloud road asks of its engine once the backend named the machine of a task: the
// job's hand-over to that machine and the machine's polls. Only the cloud's engine has machines;
// a run handed to another engine cannot reach one.
class IAIMachine {
public:
    virtual ~IAIMachine();

    // Hands the job to the assigned machine: `body` is the submission's descriptor with "al_api",
    // "al_token" and "task_id" added, `request` the kept request map with the picture paths.
    virtual QCoro::Task<AITaskResult> aiMachineFunc(AIOperateKey operation, Json body, Json request) = 0;
    // The machine's progress of query "task_id".
    virtual QCoro::Task<AITaskResult> aiMachineProgress(Json query, Json body, Json request) = 0;
};
