#pragma once

#include "engine/generation_host.h"
#include "net/ai_apis.h"

// Deletes tasks through the backend's task calls: the cloud's own route, or the group's task
// server for private tasks.
class ApiTaskRemover : public IAITaskRemover {
public:
    explicit ApiTaskRemover(AIApis apis);
    void deleteTask(AIEngineKind kind, const QString &taskId) override;

private:
    AIApis m_apis;
};
