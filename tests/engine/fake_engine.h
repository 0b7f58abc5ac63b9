#pragma once

#include "engine/abs_ai_engine.h"

#include <QList>

// An engine of a chosen kind whose operations only record what reached them, so tests see the
// shared part of the interface (request filtering, configuration files) on its own.
class FakeEngine : public AbsAIEngine {
public:
    struct Run {
        AIOperateKey operation;
        Json kept;
        QString settingsKey;
    };

    FakeEngine(AIEngineKind kind, AIEngineItemEntity entity, AIEngineContext context);

    AIEngineKind kind() const override { return m_kind; }
    QCoro::Task<AITaskResult> tryConnect(std::shared_ptr<CancelToken> cancelToken) override;
    QCoro::Task<AITaskResult> setModelOption(AIOperateKey operation) override;
    QCoro::Task<AIResult<QString>> getCurModel() override;
    void setHost(const QString &host) override;
    QCoro::Task<AITaskResult> aiProgress(Json query) override;

    QList<Run> runs;
    // The private engine's defaults point at the group's task server.
    QString privateHost;

protected:
    QCoro::Task<AITaskResult> runOperation(AIOperateKey operation, Json kept, QString settingsKey) override;
    StableDiffusionGlobalCfg defaultConfig() const override;

private:
    AIEngineKind m_kind;
};
