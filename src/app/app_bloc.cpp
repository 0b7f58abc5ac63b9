#include "app/app_bloc.h"

#include "app/app_window_manager.h"
#include "core/constants.h"
#include "core/error_guard.h"
#include "core/event_bus.h"
#include "core/log_x.h"
#include "core/timer_service.h"
#include "model/global_const.h"

namespace {

QString modeText(WindowMode mode)
{
    switch (mode) {
    case WindowMode::floating:
        return QStringLiteral("floating");
    case WindowMode::exchanging:
        return QStringLiteral("exchanging");
    case WindowMode::window:
        break;
    }
    return QStringLiteral("window");
}

} // namespace

AppBloc::AppBloc(std::shared_ptr<AppWindowManager> window)
    : BaseBloc<AppState>(std::make_unique<AppState>())
    , m_window(std::move(window))
{
    on<AppInitEvent>([this](const AppInitEvent &) {
        current().viewStat = ViewStat::INITED;
        emitClone();
    });
    on<AppRefreshUIEvent>([this](const AppRefreshUIEvent &) { emitClone(); });
    // Nothing is torn down first: each store writes as it changes, so closing loses nothing.
    on<CloseAppEvent>([this](const CloseAppEvent &) { m_window->close(); });
    on<FloatingEvent>([this](const FloatingEvent &) { return exchange(); });

    registerEvent<ToolBarFloatingEvent>([this](const ToolBarFloatingEvent &) { add(FloatingEvent{}); });
    registerEvent<ToolBarCloseAppEvent>([this](const ToolBarCloseAppEvent &) { add(CloseAppEvent{}); });
}

void AppBloc::refresh()
{
    add(AppRefreshUIEvent{});
}

QCoro::Task<> AppBloc::exchange()
{
    // A request during a switch finds the mode `exchanging` and so always goes back to the panel.
    const WindowMode previous = GlobalConst::windowMode;
    const WindowMode target = previous == WindowMode::window ? WindowMode::floating : WindowMode::window;
    GlobalConst::windowMode = WindowMode::exchanging;
    EventBus::instance().post(WindowOrFloatingExchangeEvent{});
    LogX::d(QStringLiteral("当前状态 ") + modeText(target));

    auto alive = lifeline();
    co_await TimerService::instance().sleep(exchangeDelayMs);
    if (!alive)
        co_return;
    // The mode holds the target from here on, even when a resize below fails.
    GlobalConst::windowMode = target;
    auto window = m_window;
    auto refreshWhenReady = [this, alive] {
        if (alive)
            globalRefresh();
    };
    if (target == WindowMode::window) {
        const QSizeF panel(500 * Constants::mainPanelFactor, 960 * Constants::mainPanelFactor);
        const QSizeF scaled = co_await window->scaledWindowSize(panel);
        // Twice: some window managers apply the first size before the frame change has settled.
        co_await window->setSize(scaled.height(), scaled.width(), {}, false);
        co_await window->setSize(scaled.height(), scaled.width(), refreshWhenReady, false);
    } else {
        co_await window->setSize(ballSide, ballSide, {}, true);
        co_await window->setSize(ballSide, ballSide, refreshWhenReady, true);
    }
}

void AppBloc::globalRefresh()
{
    add(AppRefreshUIEvent{});
    EventBus::instance().post(WindowOrFloatingExchangeEvent{});
    auto alive = lifeline();
    ErrorGuard::spawn("late refresh", [this, alive]() -> QCoro::Task<> {
        co_await TimerService::instance().sleep(lateRefreshMs);
        if (!alive)
            co_return;
        add(AppRefreshUIEvent{});
        EventBus::instance().post(WindowOrFloatingExchangeEvent{});
    });
}
