#include "engine/api_task_remover.h"

#include "core/error_guard.h"
#include "core/log_x.h"

ApiTaskRemover::ApiTaskRemover(AIApis apis)
    : m_apis(std::move(apis))
{
}

void ApiTaskRemover::deleteTask(AIEngineKind kind, const QString &taskId)
{
    if (taskId.isEmpty() || kind == AIEngineKind::stable_diffusion)
        return;
    LogX::i(QStringLiteral("删除任务：") + taskId);
    // Nobody waits for the answer: a task that stays on the server only costs the server.
    ErrorGuard::spawn("delete task", [apis = m_apis, kind, taskId]() -> QCoro::Task<> {
        if (kind == AIEngineKind::server) {
            auto deleting = apis.delAITaskTrial(taskId);
            co_await deleting;
        } else {
            auto deleting = apis.delAITaskPrivate(taskId);
            co_await deleting;
        }
    });
}
