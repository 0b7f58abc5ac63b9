/*
 * Runs an operation as a task: it loads the configuration, picks the operation's settings, builds
 * the descriptor and hands it to the engine's own submit. runOperation wraps this chain and turns
 * its exceptions into a result. An operation without a task type or descriptor ends with a plain
 * default result, not an exception.
 */
#include "engine/task_engine.h"

#include "core/constants.h"
#include "core/json.h"
#include "core/log_x.h"
#include "engine/task_descriptor.h"

QCoro::Task<AITaskResult> TaskEngine::runOperation(AIOperateKey operation, Json kept, QString settingsKey)
{
    try {
        auto submitting = describeAndSubmit(operation, std::move(kept), settingsKey);
        // Awaiting inside the try matters: an exception from the inner coroutine is rethrown here,
        // and returning the task unawaited would miss it.
        co_return co_await submitting;
    } catch (const std::exception &e) {
        AITaskResult result;
        if (operation == AIOperateKey::art_fusion) {
            LogX::w(QString::fromUtf8(e.what()));
        } else {
            LogX::e(AIEngineKindExtension::name(kind()) + QStringLiteral(" 任务提交失败：") + QString::fromUtf8(e.what()));
            result.setFailReason(QString::fromUtf8(e.what()));
        }
        co_return result;
    }
}

QCoro::Task<AITaskResult> TaskEngine::describeAndSubmit(AIOperateKey operation, Json kept, QString settingsKey)
{
    if (!TaskDescriptor::taskType(operation))
        co_return AITaskResult{};
    auto loading = loadConfig(true);
    const std::shared_ptr<StableDiffusionGlobalCfg> cfg = co_await loading;
    const auto entry = cfg->advanceds.find(settingsKey.toStdString());
    // Points into cfg, which this coroutine keeps alive while the settings are in use. Null is
    // allowed here; build throws if the operation needs settings.
    const StableDiffusionAdvanceCfg *settings = entry == cfg->advanceds.end() ? nullptr : &entry->second;
    const bool traced = operation == AIOperateKey::art_fusion && Constants::debugEnv();
    if (traced)
        LogX::d(QString::fromStdString(kept.dump()) + QStringLiteral(" | ")
                + QString::fromStdString(settings ? settings->toJson().dump() : std::string("null")));
    std::optional<Json> descriptor = TaskDescriptor::build(kind(), operation, kept, settings);
    if (!descriptor)
        co_return AITaskResult{};
    if (traced)
        LogX::d(QStringLiteral("无图片 ") + QString::fromStdString(descriptor->dump()));
    // kept is moved only now, after build has read it.
    auto submitting = submit(operation, std::move(kept), std::move(*descriptor));
    co_return co_await submitting;
}
