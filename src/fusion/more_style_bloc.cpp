/*
 * Turns the style browser's events into changes of one MoreStyleState and mirrors what a fusion
 * request needs (model, weight, detail, chosen record) into the shared ArtStyleManager. The
 * constructor binds the handlers; init() then loads the categories, the strip and the engine's
 * configuration in that order, since the strip is asked for by the categories and the strengths
 * are edited in that configuration. Handlers change state and store first and call refresh() last,
 * which adds an event whose handler emits a clone. Coroutines such as init() and pickCustomStyle()
 * take a Lifeline before waiting and test it before touching members again, as the bloc may be
 * gone by then.
 */
#include "fusion/more_style_bloc.h"

#include "core/event_bus.h"
#include "core/future_result.h"
#include "core/global_events.h"
#include "core/log_x.h"
#include "core/timer_service.h"
#include "engine/abs_ai_engine.h"
#include "engine/ai_engine_manager.h"
#include "engine/ai_factory.h"
#include "engine/ai_panel_manager.h"
#include "engine/engine_file_gate.h"
#include "engine/stable_diffusion_global_cfg.h"
#include "fusion/art_fusion_utils.h"
#include "fusion/art_style_manager.h"
#include "fusion/i_style_browser_ports.h"
#include "model/model_events.h"
#include "photoshop/ps_client.h"
#include "winkit/typed_number_rule.h"

#include <QDateTime>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace {

// Rounds to one decimal by scaling: 0.7999 becomes 7.999, then 8, then 0.8. Halves go away from
// zero, so 0.25 becomes 0.3.
double roundToTenth(double value)
{
    return std::round(value * 10) / 10;
}

} // namespace

MoreStyleBloc::MoreStyleBloc(Collaborators collaborators, std::optional<RouteSettings> route)
    : BaseBloc<MoreStyleState>(std::make_unique<MoreStyleState>())
    , m_c(std::move(collaborators))
{
    // The base class was given a fresh state, so the route is put into it here, before a handler
    // can run.
    current().routeSettings = std::move(route);
    on<MoreStyleInitEvent>([this](const MoreStyleInitEvent &) { return init(); });
    on<RetryStyleListEvent>([this](const RetryStyleListEvent &) -> QCoro::Task<> {
        // loadStrip() returns false both for a failed list and for a bloc that is gone, so its
        // result cannot say whether refresh() may run; the lifeline can.
        const Lifeline alive = lifeline();
        co_await loadStrip();
        if (alive)
            refresh();
    });
    // Emits directly: refresh() adds this very event, so calling it here would go round without
    // end.
    on<MoreStyleRefreshEvent>([this](const MoreStyleRefreshEvent &) { emitClone(); });
    on<ChangePanelEvent>([this](const ChangePanelEvent &event) { changePanel(event.currentState); });
    on<CustomStylePicEvent>([this](const CustomStylePicEvent &) { refresh(); });
    on<StyleSliderEvent>([this](const StyleSliderEvent &event) { slide(event); });
    on<StyleInputChangedEvent>([this](const StyleInputChangedEvent &event) { typed(event); });
    on<StyleUpDownButtonEvent>([this](const StyleUpDownButtonEvent &event) { upDown(event); });
    on<SaveAdvancedEvent>([this](const SaveAdvancedEvent &) { return saveAdvanced(); });
    on<SelectModelTypeEvent>([this](const SelectModelTypeEvent &event) {
        current().fusionModel = event.model;
        // The model is kept in the state and in the store, and both have to change together.
        m_c.styles->fusionModel = event.model;
        refresh();
    });
    on<ChangeHoverEvent>([this](const ChangeHoverEvent &event) {
        current().hoverIndex = event.index;
        refresh();
    });
    on<ChooseStyleEvent>([this](const ChooseStyleEvent &event) { chooseStyle(event); });
    on<PickCustomStyleEvent>([this](const PickCustomStyleEvent &) { return pickCustomStyle(); });
    on<ChangeCategoryEvent>([this](const ChangeCategoryEvent &event) { changeCategory(event.index); });

    // From here on the handlers answer the window's bus and return nothing, which is why
    // openSheet()'s task is spawned through ErrorGuard.
    registerEvent<MoreStyleDialog>([this](const MoreStyleDialog &) {
        ErrorGuard::spawn("MoreStyleBloc style sheet", [this]() { return openSheet(); });
    });
    registerEvent<RefreshPanelEvent>([this](const RefreshPanelEvent &) { refresh(); });
    registerEvent<HotkeyAdvance>([this](const HotkeyAdvance &) {
        // The flag lives in the store because the panel's advanced button raises the same one in
        // openAdvanced(); while it is up the hotkey does nothing.
        if (m_c.styles->dialogOpen)
            return;
        m_c.ports->showAdvancedDialog(*this);
        m_c.styles->dialogOpen = true;
        refresh();
    });
    // The list may arrive after the user picked a picture while it loaded; their pick stands.
    registerEvent<SetInitPic>([this](const SetInitPic &event) {
        if (m_styleChosen)
            return;
        // m_styleChosen stays false here, so a later SetInitPic may still replace this default,
        // while a pick by the user ends that.
        current().selectedStyleUrl = event.url;
        current().selectedStyle = event.item;
        m_c.styles->weight = ArtFusionUtils::styleWeight(event.item);
        refresh();
    });
}

MoreStyleBloc::~MoreStyleBloc() = default;

void MoreStyleBloc::refresh()
{
    // The event's handler does the emitting, so callers may change several fields first and ask
    // for one refresh at the end.
    add(MoreStyleRefreshEvent{});
}

QCoro::Task<> MoreStyleBloc::init()
{
    const Lifeline alive = lifeline();
    // Held by the coroutine itself, as the store is used again after several waits.
    const std::shared_ptr<ArtStyleManager> styles = m_c.styles;
    QList<MixType> categories;
    if (m_c.categories) {
        auto asking = m_c.categories();
        categories = co_await asking;
        if (!alive)
            co_return;
    }
    // Has to come before loadStrip(), which reads the categories from the state. Without a
    // categories callback the list is empty and loading still goes on.
    current().categories = categories;
    const bool listed = co_await loadStrip();
    if (!alive)
        co_return;
    // Said at once: the engine's connection test below may take long, or never end well.
    if (!listed)
        refresh();

    const std::shared_ptr<AIEngineManager> engines = m_c.engines;
    std::optional<AIEngineItemEntity> currentEngine;
    if (engines) {
        auto reading = engines->getCurrent();
        currentEngine = co_await reading;
        if (!alive)
            co_return;
    }
    // Without an engine the browser has no settings to edit: it stays loading.
    const std::shared_ptr<AbsAIEngine> engine =
        currentEngine && m_c.factory ? m_c.factory->obtainEngine(*currentEngine) : nullptr;
    if (!engine)
        co_return;
    // Stored ahead of the connection, so saveAdvanced() finds an engine from here on even if
    // connecting takes long.
    current().engine = engine;
    auto connecting = engine->tryConnect();
    co_await connecting;
    if (!alive)
        co_return;
    auto configuring = engine->loadConfig();
    std::shared_ptr<StableDiffusionGlobalCfg> config = co_await configuring;
    if (!alive)
        co_return;
    // An engine that returns no configuration gets an object of its own built from the defaults,
    // so that entry() has something to edit.
    current().engineConfig = config ? config : std::make_shared<StableDiffusionGlobalCfg>(StableDiffusionGlobalCfg::defCfg());
    LogX::d(QStringLiteral("curOperate ==> ") + AIOperateKeyExtension::name(state().curOperate));
    // The request's detail strength starts from the stored one, so that what the advanced dialog
    // shows is what the next fusion sends.
    const StableDiffusionAdvanceCfg *settings = entry();
    const qint64 detail = settings && settings->detail_strength ? *settings->detail_strength : ArtStyleManager::defaultDetail;
    // Set directly and not through setDetail(), which would write the default into an entry that
    // has no detail strength of its own.
    styles->detail = int(detail);
    current().detailText = QString::number(detail);
    // Raised last, once the engine, its configuration and the detail text are all in place for the
    // widgets that wait for it.
    current().viewStat = ViewStat::INITED;
    emitClone();
}

QCoro::Task<> MoreStyleBloc::openSheet()
{
    // One sheet at a time: the flag stays up as long as the awaited task of openStyleSheet() runs,
    // so a second request in between ends here.
    if (state().sheetOpen)
        co_return;
    const Lifeline alive = lifeline();
    current().sheetOpen = true;
    refresh();
    const std::shared_ptr<IStyleBrowserPorts> ports = m_c.ports;
    auto showing = ports->openStyleSheet(*this);
    co_await showing;
    if (!alive)
        co_return;
    current().sheetOpen = false;
    refresh();
}

void MoreStyleBloc::changePanel(int index)
{
    // The bus hears only of real changes; a tap on the tab already shown just refreshes.
    if (index != state().selectedTab) {
        current().selectedTab = index;
        sendEvent(ChangeIndexCurrentTabState{index});
    }
    refresh();
}

bool MoreStyleBloc::generationBlocksChoice() const
{
    // Without a holder there is no generation state to ask, so nothing blocks a choice.
    if (!m_c.holder)
        return false;
    const EnumAIState generation = m_c.holder->genState;
    return generation == EnumAIState::Generating || generation == EnumAIState::Sorting;
}

void MoreStyleBloc::chooseStyle(const ChooseStyleEvent &event)
{
    if (generationBlocksChoice()) {
        m_c.ports->toast(busyText);
        return;
    }
    const QString url = m_c.styles->styleUrl(event.item);
    current().selectedStyleId = event.item.id;
    current().selectedStyleUrl = url;
    // selectedStyleUrl and customStylePath exclude each other: a pick from the lists clears the
    // path, and pickCustomStyle() clears the url.
    current().customStylePath.clear();
    current().selectedStyle = event.item;
    m_styleChosen = true;
    // Only the store takes the style's strength. The engine's configuration keeps its own until
    // the user edits the number, so the two may differ.
    m_c.styles->weight = ArtFusionUtils::styleWeight(event.item);
    if (event.from == ChooseStyleEvent::From::strip) {
        LogX::d(QStringLiteral("选中的风格图片路径 ====》 ") + url);
        LogX::d(QStringLiteral("选中的风格额外配置 ====》 ") + QString::fromStdString(event.item.extraData.dump()));
    }
    sendEvent(ChangeMoreStylePic{event.item});
    refresh();
    // A pick from the grid closes the sheet it was made in; this comes last, when the state is set
    // and the bus has been told.
    if (event.from == ChooseStyleEvent::From::grid)
        m_c.ports->closeStyleSheet();
}

QCoro::Task<> MoreStyleBloc::pickCustomStyle()
{
    if (generationBlocksChoice()) {
        m_c.ports->toast(busyText);
        co_return;
    }
    // The flag covers the picker and the check of the file, so another tap meanwhile opens no
    // second picker.
    if (state().customPickRunning)
        co_return;
    const Lifeline alive = lifeline();
    current().customPickRunning = true;
    const std::shared_ptr<IStyleBrowserPorts> ports = m_c.ports;
    std::optional<QString> path;
    // A picker that throws counts as one closed without a picture: `path` stays empty and the flow
    // still reaches the line that clears customPickRunning. Letting the exception out would leave
    // the flag up and block later picks.
    try {
        auto picking = ports->pickPicture();
        path = co_await picking;
    } catch (const std::exception &e) {
        LogX::d(QStringLiteral("选择自定义风格图片失败：") + QString::fromUtf8(e.what()));
    }
    if (!alive)
        co_return;
    if (path && !path->isEmpty()) {
        // The picker's filter only suggests: any path may be typed into it. What the program would
        // not read whole (no picture, a format it refuses, a side past the largest selection, a
        // file cut short) never becomes the style, and the one before stays.
        auto checking = FutureResult::take(QtConcurrent::run([picked = *path] { return ArtFusionUtils::readsAsPickedStyle(picked); }));
        // The check runs on a pool thread while this coroutine is suspended, which is why the job
        // got its own copy of the path.
        const bool readable = co_await checking;
        if (!alive)
            co_return;
        if (!readable) {
            LogX::w(QStringLiteral("自定义风格不是可读的图片：") + *path);
            ports->toast(LangKey::custom_style_unreadable);
            // Dropping the path skips the block below but still lets the method end by clearing
            // the flag and refreshing.
            path.reset();
        }
    }
    if (path && !path->isEmpty()) {
        LogX::d(QStringLiteral("自定义风格图片 ====》 ") + *path);
        // The gate learns of the path before the item is announced, so that a listener which sends
        // the picture on finds it already allowed.
        if (m_c.files)
            m_c.files->allowPicked(*path);
        PicItem item;
        item.img = *path;
        item.resVersion = 1;
        // An id made from the clock, as a file has none from the backend: 1700000000000 ms gives
        // 1700000000000000. Picks at least a millisecond apart get different ids.
        item.id = QDateTime::currentMSecsSinceEpoch() * 1000;
        item.picked = true;
        current().selectedStyle = item;
        m_styleChosen = true;
        // The weight goes back to 1.0, so the strength of the style chosen before does not carry
        // over; upDown() assumes the same number when none is set.
        m_c.styles->weight = 1.0;
        current().customStylePath = *path;
        current().selectedStyleUrl.clear();
        sendEvent(ChangeMoreStylePic{item});
    }
    current().customPickRunning = false;
    refresh();
}

void MoreStyleBloc::changeCategory(int index)
{
    // Has to be set before the reload, because the grid's loader, categoryPictures(), reads the
    // index from the state. The task holds the controller itself and so does not depend on the
    // bloc.
    current().categoryIndex = index;
    const std::shared_ptr<SuperListController<PicItem>> grid = state().gridController;
    ErrorGuard::spawn("MoreStyleBloc category", [grid]() -> QCoro::Task<> { co_await grid->resetData(); });
    refresh();
}

void MoreStyleBloc::selectHistoryItem(const std::optional<ImageListItem> &item)
{
    // No item becomes an empty pid, which the other methods and the panel read as nothing chosen.
    const QString pid = item ? item->pid : QString();
    current().selectedPid = pid;
    current().selectedItem = item;
    m_c.styles->selectedPid = pid;
    m_c.styles->selectedItem = item;
    // Clearing the choice sends nothing, since the event carries an item; a caller that passes
    // none has to refresh the window itself, as the panel's generating tile does.
    if (item) {
        LogX::d(QStringLiteral("选中的记录图片路径 ====》 ") + QString::fromStdString(item->toJson().dump()));
        sendEvent(ChangeHistoryCurrentImgItem{*item});
    }
    refresh();
}

void MoreStyleBloc::deleteHistoryItem(ImageListItem item)
{
    item.isHover = false;
    // Decided before the deletion, from the browser's choice and the store's. The test for an
    // empty pid keeps an item without one from matching an empty selection.
    const bool chosen = (!state().selectedPid.isEmpty() && state().selectedPid == item.pid)
        || (m_c.styles->selectedItem && m_c.styles->selectedItem->pid == item.pid);
    m_c.styles->deleteHistoryItem(item);
    if (chosen) {
        current().selectedPid.clear();
        current().selectedItem.reset();
        m_c.styles->selectedPid.clear();
        m_c.styles->selectedItem.reset();
    }
    // The later records move up by one, so the old index would mark a neighbour: after record 2
    // goes, the former record 3 is number 2.
    current().hoverIndex = -1;
    refresh();
}

QCoro::Task<bool> MoreStyleBloc::loadStrip()
{
    const Lifeline alive = lifeline();
    const std::shared_ptr<ArtStyleManager> styles = m_c.styles;
    auto loading = styles->initPanelList(state().categories);
    std::optional<QList<PicItem>> pictures = co_await loading;
    if (!alive)
        co_return false;
    // No value means failure, while an empty list is a success. A failed load keeps the pictures
    // that were there and only raises the flag.
    current().styleListFailed = !pictures;
    if (pictures)
        current().styleList = std::move(*pictures);
    co_return pictures.has_value();
}

QCoro::Task<MixStyle> MoreStyleBloc::categoryPictures()
{
    const MoreStyleState &shown = state();
    const int index = shown.categoryIndex;
    // With three categories the indexes 0 to 2 pass; -1, 3 or a category without an id gives an
    // empty page and asks nothing.
    if (index < 0 || index >= shown.categories.size() || !shown.categories.at(index).id)
        co_return MixStyle();
    // The category's own id: the backend numbers its categories as it likes, so a tab's position
    // names another category (or none).
    const qint64 id = *shown.categories.at(index).id;
    const std::shared_ptr<ArtStyleManager> styles = m_c.styles;
    auto loading = styles->getMixStyleList(id);
    co_return co_await loading;
}

// The pointer leads into the configuration the state owns, so callers fetch it for each use and do
// not keep it. It is null until init() has stored a configuration.
StableDiffusionAdvanceCfg *MoreStyleBloc::entry()
{
    const std::shared_ptr<StableDiffusionGlobalCfg> &config = state().engineConfig;
    return config ? config->advanced(state().curOperate) : nullptr;
}

// Keeps the configuration, the store and the shown text in step. Without an entry the other two
// still change, so the next request follows the edit.
void MoreStyleBloc::setDetail(qint64 value)
{
    if (StableDiffusionAdvanceCfg *settings = entry())
        settings->detail_strength = value;
    m_c.styles->detail = int(value);
    current().detailText = QString::number(value);
}

void MoreStyleBloc::setWeight(double value)
{
    if (StableDiffusionAdvanceCfg *settings = entry())
        settings->style_strength = value;
    m_c.styles->weight = value;
}

void MoreStyleBloc::advancedChanged()
{
    refresh();
    m_c.ports->tellMainWindow(QStringLiteral("advanced_changed"));
}

void MoreStyleBloc::slide(const StyleSliderEvent &event)
{
    // The detail strength is a whole number: 57.9 from the slider is stored as 57. The style
    // strength is taken as it comes.
    if (event.type == StyleInputType::detail_strength)
        setDetail(qint64(std::trunc(event.value)));
    else
        setWeight(event.value);
    advancedChanged();
}

void MoreStyleBloc::upDown(const StyleUpDownButtonEvent &event)
{
    // The step starts from the number the dialog shows: the request's strength, which a style's
    // own strength may have set apart from the engine configuration's (1.0 shows while none is
    // set, as the slider does).
    const bool style = event.type == StyleInputType::style_strength;
    const double shown = style ? m_c.styles->weight.value_or(1.0) : double(m_c.styles->detail);
    // At or past the bound it is heading for, a step changes nothing and tells nobody.
    if (event.isUp ? shown >= event.max : shown <= event.min)
        return;
    // The last step may be a short one: with a maximum of 2, a shown 1.95 and a step of 0.1 the
    // sum 2.05 becomes 2.
    const double stepped = std::clamp(event.isUp ? shown + event.step : shown - event.step, event.min, event.max);
    // Binary fractions drift, 0.7 + 0.1 lands just under 0.8, so the style strength is rounded to
    // a tenth. It is clamped again because rounding can leave the bounds: a maximum of 0.25 would
    // turn into 0.3.
    if (style)
        setWeight(std::clamp(roundToTenth(stepped), event.min, event.max));
    else
        setDetail(qint64(std::trunc(stepped)));
    advancedChanged();
}

void MoreStyleBloc::typed(const StyleInputChangedEvent &event)
{
    // A field left empty counts as 0.1: the lowest style strength, taken without a word, while the
    // detail strength is told its range and takes 1. One still being typed in is on its way to a
    // number and changes nothing yet.
    const std::optional<double> emptyValue = event.finished ? std::optional<double>(0.1) : std::nullopt;
    const std::optional<TypedNumberRule::Reading> typed
        = TypedNumberRule(event.min, event.max, event.step, emptyValue).read(event.value);
    // Text that is no number ("1.2.3") changes nothing; the field keeps it until it is mended.
    if (!typed)
        return;
    // While the user types, a number on its way out of the bounds ("0" of "0.5", "3" of "30") is
    // left alone: a clamp would rewrite the field under their fingers.
    if (!typed->toast.isEmpty() && !event.finished)
        return;
    // Only a finished entry still has a toast here. What is stored below is the reading's value
    // and not the raw text.
    if (!typed->toast.isEmpty())
        m_c.ports->toast(typed->toast);
    if (event.type == StyleInputType::detail_strength)
        setDetail(qint64(std::trunc(typed->value)));
    else
        setWeight(typed->value);
    advancedChanged();
}

QCoro::Task<> MoreStyleBloc::saveAdvanced()
{
    // setDetail() and setWeight() have already put the strengths into the configuration, so only
    // the writing is left; without an engine there is nowhere to write.
    if (const std::shared_ptr<AbsAIEngine> engine = state().engine) {
        // A named task: GCC 12 destroys a temporary of the awaited expression twice.
        auto saving = engine->flushConfig();
        co_await saving;
    }
}

QCoro::Task<> MoreStyleBloc::onDoInsertPsEvent(std::function<void()> minimizeWindow)
{
    // Pushing the image and the wait after it take a while; a second request in that time is
    // answered with a toast and not queued.
    if (m_inserting) {
        m_c.ports->centerToast(insertingText);
        co_return;
    }
    // A copy, because the user may choose or delete another record while the command runs.
    const std::optional<ImageListItem> chosen = m_c.styles->selectedItem;
    if (!chosen || !m_c.ps)
        co_return;
    const Lifeline alive = lifeline();
    m_inserting = true;
    PSCmdEntity command;
    command.cmd = EnumPSCmd::pushImage;
    command.params = chosen->params;
    const std::shared_ptr<PSClient> ps = m_c.ps;
    const std::shared_ptr<IStyleBrowserPorts> ports = m_c.ports;
    auto inserting = ps->doCommand(command);
    const PSClient::Outcome outcome = co_await inserting;
    auto settling = TimerService::instance().sleep(insertSettleMs);
    co_await settling;
    // No response at all is neither logged nor followed by minimising. Code 1 is success, and any
    // other code is logged with its message.
    if (const std::optional<PSCmdResponseEntity> &response = outcome.response) {
        if (response->code == 1) {
            ports->logUsage(QStringLiteral("insert"), QStringLiteral("success"));
            // The window that went with the browser is not there to minimise.
            if (minimizeWindow && alive)
                minimizeWindow();
        } else {
            ports->logUsage(QStringLiteral("insert"), QStringLiteral("fail-msg-") + response->msg);
        }
    }
    sendEvent(RefreshPanelEvent{});
    if (!alive)
        co_return;
    refresh();
    m_inserting = false;
}
