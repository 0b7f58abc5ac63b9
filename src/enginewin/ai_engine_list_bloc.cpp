/*
 * Runs the engine-list window: it shows the shared list, switches the current engine, opens the
 * connection dialog and tests the current engine. RefreshEngineListEvent ties these together, as
 * it reloads the list and starts a check; a switch made here ends by sending it. The coroutines
 * test a lifeline after waiting before they use the object again. m_checks and loadingTimer
 * identify the latest check and the latest switch, so that an older one leaves the newer one's
 * display alone.
 */
#include "enginewin/ai_engine_list_bloc.h"

#include "core/error_guard.h"
#include "core/event_bus.h"
#include "core/i18n.h"
#include "core/json.h"
#include "core/timer_service.h"
#include "engine/ai_engine_manager.h"
#include "engine/ai_factory.h"
#include "enginewin/ai_conn_settings_bloc.h"
#include "ui/loading/loading_manager.h"
#include "ui/uix.h"
#include "winkit/i_engine_window_link.h"

namespace {

// The base class takes a finished state, so the route, the window and the resize flag are filled
// in beforehand.
std::unique_ptr<AiEngineListState> initialState(const RouteSettings &route, std::shared_ptr<IWindowHandle> window,
                                                bool dragResizeEnabled)
{
    auto state = std::make_unique<AiEngineListState>();
    state->routeSettings = route;
    state->windowController = std::move(window);
    state->dragResizeEnabled = dragResizeEnabled;
    return state;
}

} // namespace

// The base class is initialised first, so collaborators is still whole when its resize flag is
// read; only then is it moved into m_c.
AiEngineListBloc::AiEngineListBloc(const RouteSettings &route, std::shared_ptr<IWindowHandle> window,
                                   Collaborators collaborators)
    : BaseWindowBloc<AiEngineListState>(initialState(route, window, collaborators.dragResizeEnabled))
    , m_c(std::move(collaborators))
{
    enableToolWindowRules(window ? window->windowId() : 0, m_c.mainWindow, ToolWindowRules::reloaderOf(m_c.texts));
    on<AiEngineListInitEvent>([this](const AiEngineListInitEvent &) { return init(); });
    on<AiEngineListRefreshEvent>([this](const AiEngineListRefreshEvent &) { return reload(); });
    on<ChangeEngineEvent>([this](const ChangeEngineEvent &event) { return changeEngine(event.entity); });
    on<AddOrModifyEngineEvent>([this](const AddOrModifyEngineEvent &event) { addOrModify(event.entity); });
    // The list and the test run separately, so a slow connection does not hold up the redrawing.
    // The event arrives by reference, and the task gets copies of what it needs.
    registerEvent<RefreshEngineListEvent>([this](const RefreshEngineListEvent &event) {
        add(AiEngineListRefreshEvent{});
        const auto callback = event.callback;
        ErrorGuard::spawn("engine connection check", [this, fromUser = event.fromUser, callback]() {
            return checkConnection(fromUser, callback);
        });
    });
    // The reload ends by posting UpdateLang; the window redraws with the new tables then.
    registerEvent<UpdateLang>([this](const UpdateLang &) { refresh(); });
}

AiEngineListBloc::~AiEngineListBloc() = default;

void AiEngineListBloc::refresh()
{
    add(AiEngineListRefreshEvent{});
}

void AiEngineListBloc::close()
{
    // The timer lives in the state, so it is released before the base class closes, and a repeated
    // close skips it.
    if (!isClosed())
        current().loadingTimer.reset();
    BaseWindowBloc<AiEngineListState>::close();
}

void AiEngineListBloc::showEntries()
{
    current().entries = m_c.engines->list();
    emitClone();
}

QCoro::Task<> AiEngineListBloc::init()
{
    // The list is shared, so its file is read here only if that has not happened yet.
    if (!m_c.engines->loaded())
        m_c.engines->loadFromFile();
    current().viewStat = ViewStat::INITED;
    showEntries();
    // As each card's indicator does when it is first drawn: a silent test of the current engine.
    co_await checkConnection(false, {});
}

QCoro::Task<> AiEngineListBloc::reload()
{
    auto alive = lifeline();
    // Shown at once from memory, then a second time below when getCurrent has returned.
    showEntries();
    m_c.link->callWindow(0, QStringLiteral("refresh_engine_connect"), nullptr);
    // The file is read again here: another window may have changed the list since.
    const std::optional<AIEngineItemEntity> currentEntry = co_await m_c.engines->getCurrent();
    if (!alive)
        co_return;
    showEntries();
    // With no current engine left the window closes itself; the window handle may be null.
    if (!currentEntry) {
        if (const auto window = state().windowController)
            window->close();
    }
}

QCoro::Task<> AiEngineListBloc::changeEngine(AIEngineItemEntity entity)
{
    auto alive = lifeline();
    const Collaborators c = m_c;
    const bool generating = co_await c.link->checkAIIsGenerating();
    if (!alive)
        co_return;
    // A running generation refuses the switch before the list is touched.
    if (generating) {
        c.uix->showCenterToast(QString::fromUtf8(generatingText));
        co_return;
    }
    const bool switched = co_await c.engines->use(entity);
    if (!alive || !switched)
        co_return;
    const std::shared_ptr<LoadingManager> loading = c.loading;
    // Takes the loading layer away after switchGuardMs even if the connection test has not ended.
    // It hides the layer through its own copy of the manager, so this also works once the object
    // is gone.
    std::shared_ptr<TimerHandle> guard = TimerService::instance().start(switchGuardMs, false, [this, alive, loading] {
        loading->hideLoading();
        if (alive)
            current().loadingTimer.reset();
    });
    current().loadingTimer = guard;
    loading->showLoading();
    // The test's end hides the layer only while this switch's guard still stands: after the
    // guard fired, or once a later switch took over, the layer is not this switch's any more.
    const std::weak_ptr<TimerHandle> mine = guard;
    auto callback = [this, alive, c, mine] {
        // Sent before the guard is tested, so a check that ends after the guard fired still tells
        // the other window.
        c.link->callWindow(sdAdvanceWindowId, QStringLiteral("advanced_changed"), Json{{"windowId", sdAdvanceWindowId}});
        const std::shared_ptr<TimerHandle> timer = mine.lock();
        // If switch B starts while A is being tested, loadingTimer holds B's guard. A's callback
        // then finds its own timer gone or different and leaves B's layer up.
        if (!alive || !timer || current().loadingTimer != timer)
            return;
        c.loading->hideLoading();
        timer->stop();
        current().loadingTimer.reset();
    };
    // The true marks the refresh as the user's, which makes checkConnection show a toast and run
    // the callback.
    sendEvent(RefreshEngineListEvent{true, std::move(callback)});
}

void AiEngineListBloc::addOrModify(const std::optional<AIEngineItemEntity> &entity)
{
    if (!m_c.openDialog)
        return;
    const bool isNew = !entity.has_value();
    // The dialog edits a copy, so unsaved input does not change the list's entry.
    m_c.openDialog(std::make_shared<AIEngineItemEntity>(isNew ? AIEngineItemEntity::newDefEntity() : *entity), isNew);
}

QCoro::Task<> AiEngineListBloc::checkConnection(bool fromUser, std::function<void()> callback)
{
    auto alive = lifeline();
    const Collaborators c = m_c;
    co_await TimerService::instance().sleep(checkDelayMs);
    if (!alive)
        co_return;
    const std::optional<AIEngineItemEntity> currentEntry = co_await c.engines->getCurrent();
    // Without a current entry this ends with no toast and no callback; the loading layer of a
    // switch then goes when its guard fires.
    if (!alive || !currentEntry)
        co_return;
    // Numbers the checks so that the latest one wins. If check 1 is still waiting when check 2
    // starts, m_checks is 2, and the late result of check 1 no longer changes the shown state.
    const int check = ++m_checks;
    current().connState = AIConnState::connecting;
    showEntries();

    const AITaskResult result = co_await AiConnSettingsBloc::testConnection(c.factory->obtainEngine(*currentEntry),
                                                                            currentEntry->engine);
    if (!alive)
        co_return;
    if (check == m_checks) {
        current().connState = result.isSuc() ? AIConnState::connected : AIConnState::disconnected;
        emitClone();
    }
    // A silent check ends here. One the user started goes on to its toast and callback even when a
    // later check has overtaken it.
    if (!fromUser)
        co_return;
    // An entry without a host is logged under a fixed word instead of an empty text.
    const QString host = currentEntry->connectionHost().isEmpty() ? QStringLiteral("trial") : currentEntry->connectionHost();
    if (result.isSuc()) {
        c.uix->showCenterToastLang(LangKey::tip_conn_suc);
        c.link->sendAliLog(QStringLiteral("switch_connection"), QStringLiteral("succeed-host-") + host);
    } else {
        c.uix->showCenterToastLang(LangKey::tip_conn_error);
        c.link->sendAliLog(QStringLiteral("switch_connection"), QStringLiteral("fail-host-") + host);
    }
    if (callback)
        callback();
}
