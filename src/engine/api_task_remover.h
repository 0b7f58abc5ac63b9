#pragma once

#include "engine/generation_host.h"
#include "net/ai_apis.h"

#include <QFuture>
#include <QList>

// Deletes tasks through the backend's task calls: the cloud's own route, or the group's task
// server for private tasks.
class ApiTaskRemover : public IAITaskRemover {
public:
    explicit ApiTaskRemover(AIApis apis);
    void deleteTask(AIEngineKind kind, const QString &taskId) override;
    QCoro::Task<> settled() override;

private:
    AIApis m_apis;
    // One per deletion on its way; finished when its answer came.
    QList<QFuture<void>> m_pending;
};
