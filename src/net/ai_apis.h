#pragma once

#include "core/json_fwd.h"
#include "model/ai_machine_detail.h"
#include "model/ai_task_info.h"
#include "net/base_response.h"
#include "net/netx.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class CancelToken;

// The cloud task calls. None of them shows a network toast: the generation reports its own state.
// A call keeps its own copy of the sender, so the object may go away while the call runs.
class AIApis {
public:
    explicit AIApis(NetX netx);

    // Deletes a cloud task; fire and forget.
    QCoro::Task<BaseResponse<Json>> delAITaskTrial(QString taskId) const;
    // Deletes a task of the group's private server, posting to its address unchanged.
    QCoro::Task<BaseResponse<Json>> delAITaskPrivate(QString taskId) const;
    // Submits a job of `type` ("pixvane_txt2img", ...); the job travels as Base64 of its JSON text.
    // A cancelled submission reads as no answer.
    QCoro::Task<BaseResponse<AiTaskInfo>> submitTask(QString type, Json job,
                                                     std::shared_ptr<CancelToken> cancelToken = {}) const;
    // The state of a task; `query` holds "task_id" and, on later polls, the "last_" values.
    QCoro::Task<BaseResponse<AiMachineDetail>> taskInfo(Json query) const;

private:
    NetX m_netx;
};
