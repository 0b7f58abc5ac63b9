#pragma once

#include "engine/abs_ai_engine.h"

// What the cloud and private engines share: an operation becomes a task descriptor
// (TaskDescriptor) built from the freshly read configuration, which the engine then submits its
// own way. A descriptor that cannot be built or submitted (no settings for the operation, a
// picture that cannot be had, an answer of the wrong form) ends the operation as a failure; art
// fusion's failure carries no reason, as its window shows none.
class TaskEngine : public AbsAIEngine {
public:
    using AbsAIEngine::AbsAIEngine;

protected:
    QCoro::Task<AITaskResult> runOperation(AIOperateKey operation, Json kept, QString settingsKey) final;
    // Submits the operation's descriptor (without pictures); may throw to fail the operation.
    virtual QCoro::Task<AITaskResult> submit(AIOperateKey operation, Json kept, Json descriptor) = 0;

private:
    QCoro::Task<AITaskResult> describeAndSubmit(AIOperateKey operation, Json kept, QString settingsKey);
};
