/*
 * Runs a model change as a coroutine: it checks that there is something to do, asks the main
 * window whether it is busy, writes the new name into the settings and waits for the engine.
 * Success is announced to the main window, failure puts the old name back, and either way a toast
 * tells the user.
 */
#include "winkit/advanced_model_switch.h"

#include "core/error_guard.h"
#include "core/json.h"
#include "core/log_x.h"
#include "engine/abs_ai_engine.h"
#include "engine/stable_diffusion_global_cfg.h"
#include "ui/loading/loading_manager.h"
#include "ui/uix.h"
#include "winkit/i_engine_window_link.h"

namespace {

constexpr int mainWindowId = 0;

// Hides the loading layer when the switch leaves its scope, also by an exception.
struct LoadingShown {
    // The parameter hides the member of the same name and has been moved from, so the body must go
    // through this->loading; the bare name would be null.
    explicit LoadingShown(std::shared_ptr<LoadingManager> loading, const QString &tip)
        : loading(std::move(loading))
    {
        if (this->loading)
            this->loading->showLoading(tip);
    }
    ~LoadingShown()
    {
        if (loading)
            loading->hideLoading();
    }
    std::shared_ptr<LoadingManager> loading;
};

} // namespace

QCoro::Task<bool> AdvancedModelSwitch::run(Parts parts, QString model)
{
    const std::shared_ptr<StableDiffusionGlobalCfg> cfg = parts.cfg;
    const AIOperateKey operation = parts.operation;
    // Looked up after every wait: the entry is found by its operation, never kept.
    auto settings = [cfg, operation] { return cfg ? cfg->advanced(operation) : nullptr; };
    if (!parts.engine || !settings())
        co_return false;
    const std::optional<QString> old = settings()->model;
    if (old == model)
        co_return false;
    auto asking = parts.link->checkAIIsGenerating();
    if (co_await asking) {
        parts.uix->showCenterToast(QString::fromUtf8(generatingText));
        co_return false;
    }

    AITaskResult result;
    {
        const QString tip = parts.announce ? QString::fromUtf8(switchingText) : QString();
        LoadingShown shown(parts.loading, tip);
        if (parts.announce)
            parts.uix->showCenterToast(tip);
        // Written before the engine call, because setModelOption gets just the operation and not
        // the name.
        if (StableDiffusionAdvanceCfg *entry = settings())
            entry->model = model;
        // An exception becomes a failed result here, so the code below still restores the model
        // instead of being skipped.
        try {
            auto switching = parts.engine->setModelOption(operation);
            result = co_await switching;
        } catch (...) {
            result.setFailReason(ErrorGuard::describeCurrentException());
            LogX::e(QStringLiteral("模型切换异常：") + result.msg);
        }
    }
    if (result.isSuc()) {
        parts.link->callWindow(mainWindowId, QStringLiteral("advanced_changed"), Json());
    } else if (StableDiffusionAdvanceCfg *entry = settings()) {
        // The old value may be empty, in which case the field becomes unset again.
        entry->model = old;
    }
    parts.uix->showCenterToastLang(result.isSuc() ? LangKey::model_change_suc : LangKey::model_change_fail);
    co_return true;
}
