#pragma once

#include "core/json.h"
#include "engine/ai_result_code.h"
#include "model/ai_machine_detail.h"
#include "model/ai_machine_progress.h"
#include "model/ai_task_detail.h"
#include "model/ai_task_info.h"

#include <QString>

#include <optional>
#include <variant>

// What an engine's generation and poll calls hand back on success: nothing (the picture is in its
// file), a submitted task, a cloud or private task's progress, or a cloud machine's progress.
using AITaskData = std::variant<std::monostate, AiTaskInfo, AiMachineDetail, AiTaskDetail, AIMachineProgress>;

// The result of every engine call. Engines report cancellation, transport failures and refusals
// here instead of throwing. A new result is a failure with the message "def", so a call that
// ends without setting it reads as failed.
template<typename T>
class AIResult {
public:
    AIResultCode code = AIResultCode::fail;
    QString msg = QStringLiteral("def");
    std::optional<T> data;
    // The request map the engine kept and the task descriptor it sent (cloud submissions): the
    // machine hand-over adds its keys to the descriptor and sends both on.
    std::optional<Json> params;
    std::optional<Json> body;

    bool isSuc() const { return code == AIResultCode::suc; }

    void setSuccess() { set(AIResultCode::suc, QStringLiteral("ok")); }
    void setSuccessData(T value)
    {
        setSuccess();
        data = std::move(value);
    }
    void setNullDataFail() { set(AIResultCode::fail, QStringLiteral("data is null")); }
    void setFailReason(const QString &reason) { set(AIResultCode::fail, reason); }
    void setCancelFail() { set(AIResultCode::cancel, QStringLiteral("cancel")); }
    void setNoControlNetFail() { set(AIResultCode::no_controlnet, QStringLiteral("no controlnet")); }
    void setNoControlNetModelFail() { set(AIResultCode::no_controlnet_model, QStringLiteral("no controlnet model")); }

    bool operator==(const AIResult &) const = default;

private:
    void set(AIResultCode newCode, const QString &text)
    {
        code = newCode;
        msg = text;
    }
};

using AITaskResult = AIResult<AITaskData>;
