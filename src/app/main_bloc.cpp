/*
 * Turns the frame's own events and the application-wide ones into changes of MainState and calls
 * on the ports. Handlers alter current() and then publish a clone, either directly or through
 * refresh(), which adds a RefreshMainEvent. Work that waits runs in coroutines; each takes
 * lifeline() before its first co_await and tests it afterwards, before touching members, because
 * the object may have ended in between. Nothing is checked until a MainInitEvent is added.
 */
#include "app/main_bloc.h"

#include "app/i_main_frame_ports.h"
#include "core/error_guard.h"
#include "core/event_bus.h"
#include "core/log_x.h"
#include "core/timer_service.h"

MainBloc::MainBloc(std::shared_ptr<IMainFramePorts> ports)
    : BaseBloc<MainState>(std::make_unique<MainState>())
    , m_ports(std::move(ports))
{
    on<MainInitEvent>([this](const MainInitEvent &) { return init(); });
    on<ChangePageEvent>([this](const ChangePageEvent &event) { changePage(event.index); });
    // Changes nothing itself: handlers set their fields first, and this emission publishes
    // whatever they set.
    on<RefreshMainEvent>([this](const RefreshMainEvent &) { emitClone(); });
    on<MainAddOrModifyEngineEvent>([this](const MainAddOrModifyEngineEvent &) { m_ports->openAddEngineDialog(); });
    on<ClickMaskEvent>([this](const ClickMaskEvent &) { return clickMask(); });

    registerEvent<WindowOrFloatingExchangeEvent>([this](const WindowOrFloatingExchangeEvent &) { refresh(); });
    registerEvent<OnMultiWindowEvent>([this](const OnMultiWindowEvent &event) {
        ErrorGuard::spawn("main window message", [this, event]() { return handleWindowEvent(event); });
    });
    registerEvent<AIConnectStateEvent>([this](const AIConnectStateEvent &) {
        // The dialog's own success is enough: the engine list store is not asked again.
        current().hasConnCfg = true;
        refresh();
        // The OnFocusEvent handler below answers this too, so a successful connection also lifts
        // the mask if no tool window is left open.
        sendEvent(OnFocusEvent{true});
    });
    // On gaining and on losing the focus alike: a closed tool window hands the focus back.
    registerEvent<OnFocusEvent>([this](const OnFocusEvent &) {
        ErrorGuard::spawn("main window mask", [this]() { return clearMaskWithoutToolWindows(); });
    });
    registerEvent<UserCheckVersionEvent>([this](const UserCheckVersionEvent &) {
        ErrorGuard::spawn("version check", [this]() { return checkNewVersion(true); });
    });
    registerEvent<OnHotkeyEvent>([this](const OnHotkeyEvent &event) {
        // Any hot key except close_dialog brings the generation page forward. When that page
        // already shows, no event is added and nothing is emitted needlessly.
        if (event.action != HotKeyEnum::close_dialog && state().pageIdx != MainState::generationPage)
            add(ChangePageEvent{MainState::generationPage});
    });
}

// Defined here because the header only forward-declares TimerHandle, and deleting it through the
// unique_ptr needs the complete type.
MainBloc::~MainBloc() = default;

void MainBloc::refresh()
{
    add(RefreshMainEvent{});
}

void MainBloc::close()
{
    m_photoshopCheck.reset();
    BaseBloc<MainState>::close();
}

QCoro::Task<> MainBloc::init()
{
    const auto alive = lifeline();
    co_await checkConnection();
    // checkConnection() tests its own lifeline but returns here either way, so this coroutine has
    // to test again before it uses members.
    if (!alive)
        co_return;
    // The callback holds the ports instead of this object, so it stays valid whatever happens to
    // the bloc before it fires.
    m_photoshopCheck = TimerService::instance().start(photoshopCheckDelayMs, false, [ports = m_ports] {
        ports->checkDefaultPhotoshop();
    });
    // Set after the engine check, so the first INITED state already carries the right hasConnCfg.
    current().viewStat = ViewStat::INITED;
    emitClone();
    // Started separately and after the emission: the frame does not wait for the reply to a
    // version request.
    ErrorGuard::spawn("version check", [this]() { return checkNewVersion(false); });
}

QCoro::Task<> MainBloc::checkConnection()
{
    const auto alive = lifeline();
    const bool has = co_await m_ports->hasCurrentEngine();
    if (alive)
        current().hasConnCfg = has;
}

QCoro::Task<> MainBloc::checkNewVersion(bool isUser)
{
    const auto alive = lifeline();
    auto reply = co_await m_ports->checkVersion(isUser);
    if (!alive)
        co_return;
    if (!reply.isOK()) {
        LogX::d(QStringLiteral("检查更新失败"));
        co_return;
    }
    // An OK reply without data opens no dialog. A user who asked gets the reply's message, or an
    // empty text if it has none; the start-up check stays silent.
    if (!reply.data) {
        if (isUser)
            m_ports->toast(reply.msg.value_or(QString()));
        co_return;
    }
    NewVersionEntity entity = *reply.data;
    // Only the start-up check obeys homepage. With homepage 0 and forceUpdate 1 it ends here,
    // while a user's request goes on and shows the dialog with forceUpdate 0.
    if (!isUser && entity.homepage == 0)
        co_return;
    // Asked by the user, the dialog always offers to decline.
    if (isUser)
        entity.forceUpdate = 0;
    m_ports->showUpgrade(std::move(entity));
}

void MainBloc::changePage(int index)
{
    current().pageIdx = index;
    emitClone();
}

QCoro::Task<> MainBloc::clickMask()
{
    const auto alive = lifeline();
    const QList<int> ids = co_await m_ports->subWindowIds();
    if (!alive || ids.isEmpty())
        co_return;
    m_ports->centreToast(maskToast);
    // The main window gives up its place on top before the tool windows are asked to take the
    // focus, so that it does not cover them.
    m_ports->setAlwaysOnTop(false);
    for (const int id : ids)
        m_ports->callWindow(id, QStringLiteral("sub_window_focus"), Json{{"windowId", id}});
}

QCoro::Task<> MainBloc::clearMaskWithoutToolWindows()
{
    const auto alive = lifeline();
    const QList<int> ids = co_await m_ports->subWindowIds();
    // One open tool window is enough to keep the mask.
    if (!alive || !ids.isEmpty())
        co_return;
    current().enableMask = false;
    refresh();
}

// The event is taken by value: a reference could dangle once the coroutine suspends.
QCoro::Task<> MainBloc::handleWindowEvent(OnMultiWindowEvent event)
{
    const QString arguments = event.arguments ? QString::fromStdString(event.arguments->dump()) : QStringLiteral("null");
    LogX::d(QStringLiteral("接受子窗体消息：id = ") + QString::number(event.fromWindowId) + QStringLiteral(" , method = ")
            + event.method + QStringLiteral(" , args = ") + arguments);
    const auto alive = lifeline();
    if (event.method == QLatin1String("disable_main_control")) {
        // Lifted again by clearMaskWithoutToolWindows(), on a later focus event that finds no tool
        // window open.
        current().enableMask = true;
        refresh();
    } else if (event.method == QLatin1String("refresh_engine_connect")) {
        // Awaited before the refresh, so the emitted state holds the new answer and not the
        // previous one.
        co_await checkConnection();
        if (alive)
            refresh();
    } else if (event.method == QLatin1String("hotkey_update")) {
        co_await forwardHotkeyUpdate();
    }
}

QCoro::Task<> MainBloc::forwardHotkeyUpdate()
{
    const auto alive = lifeline();
    // Unregistering comes first, so a key that was removed or changed in the file does not stay
    // active.
    co_await m_ports->unregisterHotkeys();
    if (!alive)
        co_return;
    // Forced, because the page registered once at its start and an unforced call would not
    // register again.
    co_await m_ports->registerHotkeys(true);
    if (!alive)
        co_return;
    refresh();
    const QList<int> ids = co_await m_ports->subWindowIds();
    if (!alive)
        co_return;
    // Tool windows hear of the update only after this window has finished its own registration.
    for (const int id : ids)
        m_ports->callWindow(id, QStringLiteral("hotkey_update"), nullptr);
}

#include "moc_main_bloc.cpp"
