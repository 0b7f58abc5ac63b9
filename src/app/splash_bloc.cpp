/*
 * Runs the start-up: init() awaits logIn(), which works through the steps in `m_with` and
 * navigates to "index" or "login". Progress travels as events, whose handler changes the state and
 * emits a clone. After each wait a Lifeline is tested before members are used, because the bloc
 * may have gone meanwhile.
 */
#include "app/splash_bloc.h"

#include "core/error_guard.h"
#include "core/log_x.h"

namespace {

std::unique_ptr<SplashState> initialState(RouteSettings settings)
{
    auto state = std::make_unique<SplashState>();
    state->routeSettings = std::move(settings);
    return state;
}

} // namespace

SplashBloc::SplashBloc(RouteSettings settings, Collaborators collaborators)
    : Bloc(initialState(std::move(settings)))
    , m_with(std::move(collaborators))
{
    on<SplashInitEvent>([this](const SplashInitEvent &) { return init(); });
    on<SplashRefreshEvent>([this](const SplashRefreshEvent &) { emitClone(); });
    on<SplashUpdateProgressEvent>([this](const SplashUpdateProgressEvent &event) {
        current().progress = event.progress;
        emitClone();
    });
}

void SplashBloc::updateProgress(int value)
{
    add(SplashUpdateProgressEvent{value});
}

QCoro::Task<> SplashBloc::init()
{
    updateProgress(1);
    current().viewStat = ViewStat::INITED;
    updateProgress(10);
    emitClone();
    updateProgress(20);
    updateProgress(30);
    // Taken before the wait: afterwards `this` may be gone, and only the local can tell.
    const Lifeline alive = lifeline();
    // The failures of the steps below are the start's own: whatever broke, the user can still log in.
    std::optional<QString> failure;
    try {
        auto steps = logIn();
        co_await steps;
    } catch (...) {
        // Described inside the handler, the only place where the current exception is available.
        failure = ErrorGuard::describeCurrentException();
    }
    // Without a failure logIn() has already navigated, so a second route must not be opened.
    if (!failure || !alive)
        co_return;
    LogX::e(QStringLiteral("启动页出错：") + *failure);
    m_with.sendUsageEvent(QStringLiteral("error_msg"), QStringLiteral("splash-") + *failure);
    m_with.navigate(QStringLiteral("login"));
}

QCoro::Task<> SplashBloc::logIn()
{
    const Lifeline alive = lifeline();
    updateProgress(40);
    updateProgress(50);
    // The boolean result is ignored, so a false answer does not stop the log-in; an exception
    // does, and ends in init().
    auto trial = m_with.createTrialEngine();
    co_await trial;
    if (!alive)
        co_return;
    m_with.initHotkeys();
    updateProgress(60);
    m_with.sendUsageEvent(QStringLiteral("app_entry"), {});
    updateProgress(70);
    const std::optional<QString> token = m_with.storedToken();
    updateProgress(80);
    // Without a token no request is made and no "auth" event is sent; progress stays at 80.
    if (!token) {
        m_with.navigate(QStringLiteral("login"));
        co_return;
    }
    auto request = m_with.login(*token);
    const BaseResponse<LoginEntity> answer = co_await request;
    if (!alive)
        co_return;
    updateProgress(90);
    // A refused log-in is an ordinary answer, reported as "auth" with "fail-" and the message. One
    // that throws skips both branches and is reported by init() as "error_msg".
    if (answer.isOK()) {
        updateProgress(91);
        // Stored before prepareScripts() and the main page, since the script client reads this
        // data.
        m_with.storeLoginData(answer.data);
        updateProgress(93);
        m_with.sendUsageEvent(QStringLiteral("auth"), QStringLiteral("suc"));
        updateProgress(95);
        m_with.prepareScripts();
        updateProgress(97);
        m_with.navigate(QStringLiteral("index"));
    } else {
        updateProgress(92);
        m_with.sendUsageEvent(QStringLiteral("auth"), QStringLiteral("fail-") + answer.msg.value_or(QString()));
        updateProgress(94);
        m_with.navigate(QStringLiteral("login"));
    }
    updateProgress(99);
}

#include "moc_splash_bloc.cpp"
