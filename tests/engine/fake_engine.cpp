/*
 * Stands in for an engine by noting each operation that reaches it in `runs` and reporting
 * success, with no network work. The other asynchronous calls answer with default results.
 */
#include "fake_engine.h"

#include "core/json.h"

FakeEngine::FakeEngine(AIEngineKind kind, AIEngineItemEntity entity, AIEngineContext context)
    : AbsAIEngine(std::move(entity), std::move(context))
    , m_kind(kind)
{
}

QCoro::Task<AITaskResult> FakeEngine::runOperation(AIOperateKey operation, Json kept, QString settingsKey)
{
    runs.append({operation, kept, settingsKey});
    AITaskResult result;
    result.setSuccess();
    co_return result;
}

StableDiffusionGlobalCfg FakeEngine::defaultConfig() const
{
    // `privateHost` is read when the defaults are asked for, so a test must set it before then.
    if (m_kind == AIEngineKind::private_server)
        return StableDiffusionGlobalCfg::defPrivateCfg(privateHost);
    return AbsAIEngine::defaultConfig();
}

QCoro::Task<AITaskResult> FakeEngine::tryConnect(std::shared_ptr<CancelToken>)
{
    co_return AITaskResult{};
}

QCoro::Task<AITaskResult> FakeEngine::setModelOption(AIOperateKey)
{
    co_return AITaskResult{};
}

QCoro::Task<AIResult<QString>> FakeEngine::getCurModel()
{
    co_return AIResult<QString>{};
}

void FakeEngine::setHost(const QString &)
{
}

QCoro::Task<AITaskResult> FakeEngine::aiProgress(Json)
{
    co_return AITaskResult{};
}
