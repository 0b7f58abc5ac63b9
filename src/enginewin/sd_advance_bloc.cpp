/*
 * Loads the current engine's advanced settings for one operation and lets the window edit them in
 * place. init() finds the engine, connects, takes its configuration and fills the text inputs;
 * until then the handlers find no entry and do nothing. Each edit goes straight into the
 * configuration entry and then asks for a redraw. Sampler, slider, step and typed values are also
 * announced to the main window at once, a typed seed only when its editing ends. Saving is a
 * separate step in which the engine flushes its configuration.
 */
#include "enginewin/sd_advance_bloc.h"

#include "core/error_guard.h"
#include "core/i18n.h"
#include "core/json.h"
#include "core/log_x.h"
#include "core/text_controller.h"
#include "engine/abs_ai_engine.h"
#include "engine/ai_engine_manager.h"
#include "engine/ai_factory.h"
#include "engine/stable_diffusion_const.h"
#include "engine/stable_diffusion_global_cfg.h"
#include "ui/loading/loading_manager.h"
#include "ui/uix.h"
#include "winkit/advanced_model_switch.h"
#include "winkit/i_engine_window_link.h"
#include "winkit/typed_number_rule.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// The window's own id when it has no window (its page shown on its own).
constexpr int sdAdvanceWindowId = 20;

// The base class takes a finished state, so route and window are put in before any member of the
// bloc exists.
std::unique_ptr<SdAdvanceState> initialAdvanceState(const RouteSettings &route, std::shared_ptr<IWindowHandle> window)
{
    auto state = std::make_unique<SdAdvanceState>();
    state->init(route);
    state->windowController = std::move(window);
    return state;
}

// The operation's settings; an operation the file has none for gets its defaults, so that the
// window has settings to show and edit (the save then adds them to the file).
StableDiffusionAdvanceCfg &settingsOf(StableDiffusionGlobalCfg &cfg, AIOperateKey operation)
{
    // The result refers to an element inside cfg, so edits through it change the configuration
    // itself, and cfg has to outlive it.
    if (StableDiffusionAdvanceCfg *found = cfg.advanced(operation))
        return *found;
    const std::string name = AIOperateKeyExtension::name(operation).toStdString();
    const AdvanceCfgMap defaults = StableDiffusionGlobalCfg::defAdvanceds();
    const auto fallback = defaults.find(name);
    // An operation that the default table lacks as well gets the general default entry.
    cfg.advanceds[name] = fallback != defaults.end() ? fallback->second : StableDiffusionAdvanceCfg::defCfg();
    return cfg.advanceds[name];
}

// A model for the settings when the service did not say which one it has loaded.
QString firstModelName(const StableDiffusionGlobalCfg &cfg)
{
    if (cfg.stableDiffusion.modelList.isEmpty() || cfg.stableDiffusion.modelList.first().model_name.isEmpty())
        return QStringLiteral("NULL");
    return cfg.stableDiffusion.modelList.first().model_name;
}

// Removes the binary remainder of repeated steps by going through text: 0.7 + 0.1 gives
// 0.7999999999999999, which prints as 0.80 and reads back as 0.8.
double roundedToHundredths(double value)
{
    return QString::number(value, 'f', 2).toDouble();
}

} // namespace

SdAdvanceBloc::SdAdvanceBloc(const RouteSettings &route, std::shared_ptr<IWindowHandle> window,
                             Collaborators collaborators)
    : BaseWindowBloc<SdAdvanceState>(initialAdvanceState(route, window))
    , m_c(std::move(collaborators))
{
    // window was copied into the state, not moved, so it can still be asked here.
    const int windowId = window ? window->windowId() : sdAdvanceWindowId;
    LanguageReloader reloadLang;
    if (m_c.texts) {
        // The reload holds the texts and not this object, so it can finish after the bloc is gone.
        // Without texts the reloader stays empty.
        reloadLang = [texts = m_c.texts](const QString &lang) {
            ErrorGuard::spawn("change_lang", [texts, lang]() { return texts->reloadLang(lang); });
        };
    }
    enableToolWindowRules(windowId, m_c.mainWindow, std::move(reloadLang));
    on<SdAdvanceInitEvent>([this](const SdAdvanceInitEvent &) { return init(); });
    on<SdAdvanceRefreshEvent>([this](const SdAdvanceRefreshEvent &) { emitClone(); });
    on<SdAdvanceSaveEvent>([this](const SdAdvanceSaveEvent &) { return save(); });
    on<ModelOptionEvent>([this](const ModelOptionEvent &event) { return setModel(event.model); });
    on<SamplingEvent>([this](const SamplingEvent &event) { setSampling(event.sampler); });
    on<InputChangedEvent>([this](const InputChangedEvent &event) { inputChange(event); });
    on<UpDownButtonEvent>([this](const UpDownButtonEvent &event) { upDownChange(event); });
    on<SliderEvent>([this](const SliderEvent &event) { sliderChange(event); });
    // The engine list window says so after the current engine changed: the window starts again
    // with that engine, and edits not saved are dropped.
    registerEvent<OnMultiWindowEvent>([this, windowId](const OnMultiWindowEvent &event) {
        // tellMainWindow() uses the same method name for the main window, so the name alone is not
        // enough and the target id has to match too.
        if (event.method == QLatin1String("advanced_changed") && ToolWindowRules::targetWindowId(event.arguments) == windowId)
            add(SdAdvanceInitEvent{});
    });
    // The language reload ends by posting UpdateLang; the window redraws with the new tables then.
    registerEvent<UpdateLang>([this](const UpdateLang &) { refresh(); });
}

SdAdvanceBloc::~SdAdvanceBloc() = default;

void SdAdvanceBloc::refresh()
{
    add(SdAdvanceRefreshEvent{});
}

void SdAdvanceBloc::tellMainWindow()
{
    m_c.link->callWindow(mainWindowId, QStringLiteral("advanced_changed"), Json());
}

// Can run again while an earlier run is still waiting. Each run takes a number, and after an await
// it stops if a newer one exists: when run 2 starts during the first connection attempt, run 1
// wakes with m_inits at 2 and leaves the state to run 2.
QCoro::Task<> SdAdvanceBloc::init()
{
    auto alive = lifeline();
    const int run = ++m_inits;
    // The order matters: m_inits belongs to this object and may be read only after alive has been
    // tested.
    auto overtaken = [this, alive, run] { return !alive || run != m_inits; };
    // The coroutine keeps its own references, because the bloc can be destroyed during an await;
    // the second getCurrent() below runs before the next check.
    const Collaborators c = m_c;
    // Not emitted: a redraw meanwhile shows the loading view.
    current().viewStat = ViewStat::LOADING;

    // Tasks are awaited by name: GCC mishandles temporaries inside a co_await expression.
    auto reading = c.engines->getCurrent();
    std::optional<AIEngineItemEntity> entry = co_await reading;
    if (overtaken())
        co_return;
    // With no current engine a trial engine is created and the list is read again; entry can still
    // be empty after that.
    if (!entry) {
        auto creating = c.engines->createTrialEngine();
        co_await creating;
        auto rereading = c.engines->getCurrent();
        entry = co_await rereading;
        if (overtaken())
            co_return;
    }
    const std::shared_ptr<AbsAIEngine> engine = entry ? c.factory->obtainEngine(*entry) : nullptr;
    // No engine ends the run without an emit, and viewStat stays at LOADING.
    if (!engine) {
        LogX::w(QStringLiteral("高级设置：当前引擎不可用"));
        co_return;
    }
    current().aiEngine = engine;
    // Whether the service answers or not, the settings come from the configuration it loaded.
    auto connecting = engine->tryConnect();
    co_await connecting;
    if (overtaken())
        co_return;
    // The handlers edit through this shared pointer, and save() passes no settings along, only the
    // request to flush.
    const std::shared_ptr<StableDiffusionGlobalCfg> cfg = engine->getConfig();
    current().cfg = cfg;
    current().dragResizeEnabled = c.dragResizeEnabled;
    auto asking = engine->getCurModel();
    const AIResult<QString> model = co_await asking;
    if (overtaken())
        co_return;

    // Fetched after the last await, since other handlers may have changed the state meanwhile.
    // Nothing suspends from here to emitClone(), so both references stay valid.
    SdAdvanceState &state = current();
    StableDiffusionAdvanceCfg &settings = settingsOf(*cfg, state.curOperate);
    // The answer counts only if it succeeded and carries a name; otherwise the first model of the
    // list is taken.
    settings.model = model.isSuc() && model.data ? *model.data : firstModelName(*cfg);
    state.seedController->setText(QString::number(settings.random_seed.value_or(StableDiffusionConst::randomSeed)));
    for (AdvancedInputType type :
         {AdvancedInputType::sampling_step, AdvancedInputType::text_strength, AdvancedInputType::pic_diff}) {
        // A missing value is shown as its fallback but not written to the settings; it stays unset
        // until the user edits it.
        const double value = AdvancedInputTypes::value(settings, type).value_or(AdvancedInputTypes::fallback(type));
        state.controller(type)->setText(AdvancedInputTypes::text(type, value));
    }
    state.viewStat = ViewStat::INITED;
    emitClone();
}

// The model name is taken by value because the event it came from may be gone once the coroutine
// suspends.
QCoro::Task<> SdAdvanceBloc::setModel(QString model)
{
    auto alive = lifeline();
    AdvancedModelSwitch::Parts parts;
    parts.engine = state().aiEngine;
    parts.cfg = state().cfg;
    parts.operation = state().curOperate;
    parts.link = m_c.link;
    parts.uix = m_c.uix;
    parts.loading = m_c.loading;
    auto switching = AdvancedModelSwitch::run(std::move(parts), std::move(model));
    // co_await binds tighter than &&, so alive is tested after the switch has ended. A switch that
    // returns false causes no redraw.
    if (co_await switching && alive)
        refresh();
}

void SdAdvanceBloc::setSampling(const QString &sampler)
{
    StableDiffusionAdvanceCfg *settings = state().entry();
    // Choosing the sampler already set causes neither a redraw nor a call to the main window.
    if (!settings || settings->sampling == sampler)
        return;
    settings->sampling = sampler;
    tellMainWindow();
    refresh();
}

void SdAdvanceBloc::sliderChange(const SliderEvent &event)
{
    StableDiffusionAdvanceCfg *settings = state().entry();
    if (!settings)
        return;
    AdvancedInputTypes::store(*settings, event.type, event.value);
    // The text is made from the stored value and not from the event, so the input shows what the
    // settings now hold. The dereference relies on the store just above.
    current().controller(event.type)->setText(
        AdvancedInputTypes::text(event.type, *AdvancedInputTypes::value(*settings, event.type)));
    refresh();
    tellMainWindow();
}

void SdAdvanceBloc::upDownChange(const UpDownButtonEvent &event)
{
    StableDiffusionAdvanceCfg *settings = state().entry();
    if (!settings)
        return;
    const double cur = AdvancedInputTypes::value(*settings, event.type).value_or(AdvancedInputTypes::fallback(event.type));
    // At or beyond the bound in the button's direction nothing happens, not even a redraw.
    if (event.isUp ? cur >= event.max : cur <= event.min)
        return;
    double next = event.isUp ? cur + event.step : cur - event.step;
    // Only pic_diff keeps decimals, two of them; the other types drop any fraction.
    next = event.type == AdvancedInputType::pic_diff ? roundedToHundredths(next) : std::trunc(next);
    // Shortens a last step that would pass the bound: 148 + 4 with a maximum of 150 gives 150. It
    // also lifts a value from below the range, as 0 + 1 with a minimum of 5 gives 5. std::clamp
    // needs min to be no greater than max.
    next = std::clamp(next, event.min, event.max);
    AdvancedInputTypes::store(*settings, event.type, next);
    current().controller(event.type)->setText(AdvancedInputTypes::text(event.type, next));
    refresh();
    tellMainWindow();
}

void SdAdvanceBloc::inputChange(const InputChangedEvent &event)
{
    StableDiffusionAdvanceCfg *settings = state().entry();
    if (!settings)
        return;
    // A cleared input counts as 0, so it is told the range and takes the lower bound.
    const std::optional<TypedNumberRule::Reading> typed
        = TypedNumberRule(event.min, event.max, event.step, 0.0).read(event.text);
    // Text that gives no reading leaves the setting as it was.
    if (!typed)
        return;
    if (!typed->toast.isEmpty())
        m_c.uix->showToast(typed->toast);
    // The input keeps what was typed, also when it was out of range; the slider shows the value.
    AdvancedInputTypes::store(*settings, event.type, typed->value);
    refresh();
    tellMainWindow();
}

// Runs while the user types, so the main window is not told here; seedEditingFinished() does that
// once. Text that is not a seed keeps the last valid one.
void SdAdvanceBloc::seedTextChanged(const QString &text)
{
    StableDiffusionAdvanceCfg *settings = state().entry();
    const std::optional<qint64> seed = AdvancedInputTypes::seedOf(text);
    if (!settings || !seed)
        return;
    settings->random_seed = *seed;
    refresh();
}

void SdAdvanceBloc::seedEditingFinished()
{
    tellMainWindow();
}

void SdAdvanceBloc::resetSeed()
{
    StableDiffusionAdvanceCfg *settings = state().entry();
    if (!settings)
        return;
    settings->random_seed = StableDiffusionConst::randomSeed;
    // The input's text lives in its controller, so it has to be set as well; changing the setting
    // alone would leave the old number on show.
    current().seedController->setText(QString::number(StableDiffusionConst::randomSeed));
    refresh();
}

QCoro::Task<> SdAdvanceBloc::save()
{
    const std::shared_ptr<AbsAIEngine> engine = state().aiEngine;
    // Before init() has found an engine there is nothing to save, and this counts as success.
    if (!engine)
        co_return;
    // Only the local engine pointer is used after the await, not the members, so the flush can
    // finish without this object. A false result becomes an exception, which closeBySaving()
    // catches.
    auto saving = engine->flushConfig();
    if (!co_await saving)
        throw std::runtime_error("高级配置保存失败：" + engine->cfgFile().value_or(QString()).toStdString());
}

QCoro::Task<> SdAdvanceBloc::closeBySaving()
{
    // Fetched before the await, because the state may be gone when the save ends.
    const std::shared_ptr<IWindowHandle> window = state().windowController;
    try {
        auto saving = save();
        co_await saving;
    } catch (...) {
        // Not shown to the user; the window closes all the same.
        ErrorGuard::report("advanced settings save", std::current_exception());
    }
    // There is no window when the page is shown on its own.
    if (window)
        window->close();
}
