#include "engine/api_task_remover.h"

#include "core/error_guard.h"
#include "core/log_x.h"

#include <QPromise>

#include <qcoro/qcorofuture.h>

#include <memory>

ApiTaskRemover::ApiTaskRemover(AIApis apis)
    : m_apis(std::move(apis))
{
}

void ApiTaskRemover::deleteTask(AIEngineKind kind, const QString &taskId)
{
    if (taskId.isEmpty() || kind == AIEngineKind::stable_diffusion)
        return;
    LogX::i(QStringLiteral("删除任务：") + taskId);
    auto answered = std::make_shared<QPromise<void>>();
    answered->start();
    m_pending.removeIf([](const QFuture<void> &pending) { return pending.isFinished(); });
    m_pending.append(answered->future());
    // The generation does not wait for the answer: a task that stays on the server only costs the
    // server. A closing window does (settled()).
    ErrorGuard::spawn("delete task", [apis = m_apis, kind, taskId, answered]() -> QCoro::Task<> {
        // Finished however the request ends, a failure included.
        const std::shared_ptr<void> finish(nullptr, [answered](void *) { answered->finish(); });
        if (kind == AIEngineKind::server) {
            auto deleting = apis.delAITaskTrial(taskId);
            co_await deleting;
        } else {
            auto deleting = apis.delAITaskPrivate(taskId);
            co_await deleting;
        }
    });
}

QCoro::Task<> ApiTaskRemover::settled()
{
    const QList<QFuture<void>> pending = m_pending;
    for (QFuture<void> deletion : pending)
        co_await deletion;
}
