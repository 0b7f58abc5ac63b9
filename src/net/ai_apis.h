#pragma once

#include "core/json.h"
#include "model/ai_machine_detail.h"
#include "model/ai_task_info.h"
#include "net/base_response.h"

#include <QString>

#include <qcoro/qcorotask.h>

// The cloud task calls. None of them shows a network toast: the generation reports its own state.
class AIApis {
public:
    // Deletes a cloud task; fire and forget.
    static QCoro::Task<BaseResponse<Json>> delAITaskTrial(QString taskId);
    // Deletes a task of the group's private server, posting to its address unchanged.
    static QCoro::Task<BaseResponse<Json>> delAITaskPrivate(QString taskId);
    // Submits a job of `type` ("pixvane_txt2img", ...); the job travels as Base64 of its JSON text.
    static QCoro::Task<BaseResponse<AiTaskInfo>> submitTask(QString type, Json job);
    // The state of a task; `query` holds "task_id" and, on later polls, the "last_" values.
    static QCoro::Task<BaseResponse<AiMachineDetail>> taskInfo(Json query);
};
