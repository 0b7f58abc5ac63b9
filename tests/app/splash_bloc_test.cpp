/*
 * Runs the splash start-up from its first event to a navigation, with the collaborators replaced
 * by fakes. A test sets the inputs on a SplashRun (token, answer, failure switches), calls start()
 * once and then compares what was collected. The recording fakes share one list, so an expectation
 * on it checks the order of the steps and the absence of others, not just their presence. The
 * progress values are gathered beside it from the bloc's state changes.
 */
#include "app/splash_bloc.h"

#include "core/error_guard.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Everything the splash did, in order: "usage:<event>=<value>", "login:<token>", "store:<token>",
// "hotkeys", "scripts", "go:<route>".
struct SplashRun {
    std::vector<std::string> did;
    std::vector<int> progress;
    std::optional<QString> token;
    BaseResponse<LoginEntity> answer;
    bool trialEngineFails = false;
    bool navigationFails = false;
    // Declared last, so it is destroyed first: its callbacks write to the members above.
    std::unique_ptr<SplashBloc> bloc;

    // The callbacks capture this, so the run must stay in place once started, and the inputs have
    // to be set before the call.
    void start()
    {
        SplashBloc::Collaborators with;
        // Throws before it records, so a failed trial engine leaves no "trial" entry.
        with.createTrialEngine = [this]() -> QCoro::Task<bool> {
            if (trialEngineFails)
                throw std::runtime_error("engine list locked");
            did.push_back("trial");
            co_return true;
        };
        with.initHotkeys = [this] { did.push_back("hotkeys"); };
        // An empty value still leaves the equals sign, as in "usage:app_entry=".
        with.sendUsageEvent = [this](const QString &event, const QString &value) {
            did.push_back(("usage:" + event + "=" + value).toStdString());
        };
        with.storedToken = [this] { return token; };
        with.login = [this](QString sent) -> QCoro::Task<BaseResponse<LoginEntity>> {
            did.push_back("login:" + sent.toStdString());
            co_return answer;
        };
        with.storeLoginData = [this](std::optional<LoginEntity> data) {
            did.push_back("store:" + (data ? data->userInfo.token.toStdString() : std::string("none")));
        };
        with.prepareScripts = [this] { did.push_back("scripts"); };
        // Records before it throws, so a failed navigation shows in the list too.
        with.navigate = [this](const QString &route) {
            did.push_back("go:" + route.toStdString());
            if (navigationFails)
                throw std::runtime_error("please set globalNavigatorKey");
        };
        bloc = std::make_unique<SplashBloc>(RouteSettings{QStringLiteral("splash"), nullptr}, std::move(with));
        // Connected before the event is added, so no change it causes is missed. Each signal adds
        // an entry, even if the progress is the same.
        QObject::connect(bloc.get(), &BlocBase::stateChanged, [this] { progress.push_back(bloc->state().progress); });
        bloc->add(SplashInitEvent{});
        // The tests read the lists as soon as start() returns, so the whole run has to end within
        // this drain.
        TestSupport::drainEvents(20);
    }
    // The progress shown when the navigation started: the last value added before it.
    int lastProgress() const { return progress.empty() ? -1 : progress.back(); }
};

// Only code 1 carries data; for other codes the token is ignored and data stays empty. answer(1,
// "ok", "tok-2") holds the token tok-2, answer(408, "time-out") just the message.
BaseResponse<LoginEntity> answer(int code, const char *msg, const char *token = "")
{
    BaseResponse<LoginEntity> response;
    response.code = code;
    response.msg = QString::fromUtf8(msg);
    if (code == 1) {
        response.data = LoginEntity{};
        response.data->userInfo.token = QString::fromLatin1(token);
    }
    return response;
}

using Steps = std::vector<std::string>;

TEST(SplashBloc, withoutAStoredToken_opensTheLoginPage_atEighty_withoutALoginRequest)
{
    SplashRun run;
    run.start();
    EXPECT_EQ(run.did, (Steps{"trial", "hotkeys", "usage:app_entry=", "go:login"}));
    EXPECT_EQ(run.lastProgress(), 80);
    EXPECT_EQ(run.bloc->state().viewStat, ViewStat::INITED);
    EXPECT_EQ(run.bloc->state().routeSettings->name.toStdString(), "splash");
}

// The progress the view shows rises step by step in the order the steps add it.
TEST(SplashBloc, goodToken_storesTheLoginData_beforeTheMainPageOpens)
{
    // The token sent and the one in the answer differ, so "store:tok-2" proves that the answer's
    // data is stored.
    SplashRun run;
    run.token = QStringLiteral("tok-1");
    run.answer = answer(1, "ok", "tok-2");
    run.start();
    EXPECT_EQ(run.did, (Steps{"trial", "hotkeys", "usage:app_entry=", "login:tok-1", "store:tok-2", "usage:auth=suc",
                              "scripts", "go:index"}));
    EXPECT_EQ(run.progress,
              (std::vector<int>{0, 1, 10, 20, 30, 40, 50, 60, 70, 80, 90, 91, 93, 95, 97, 99}));
}

TEST(SplashBloc, refusedOrFailedLogIn_sendsTheAnswersMessage_andOpensTheLoginPage)
{
    const std::vector<std::pair<BaseResponse<LoginEntity>, std::string>> cases{
        {answer(0, "登录已过期"), "usage:auth=fail-登录已过期"},
        {answer(408, "time-out"), "usage:auth=fail-time-out"},
        {BaseResponse<LoginEntity>{}, "usage:auth=fail-"},
    };
    for (const auto &[response, usage] : cases) {
        SplashRun run;
        run.token = QStringLiteral("stale");
        run.answer = response;
        run.start();
        EXPECT_EQ(run.did, (Steps{"trial", "hotkeys", "usage:app_entry=", "login:stale", usage, "go:login"}));
        // The size is unsigned: with fewer than two entries the subtraction below would wrap round
        // to a huge index.
        ASSERT_GE(run.progress.size(), 2u);
        EXPECT_EQ(run.progress[run.progress.size() - 2], 94);
        EXPECT_EQ(run.lastProgress(), 99);
    }
}

TEST(SplashBloc, failingTrialEngine_sendsTheError_noLogInRequest_andOpensTheLoginPage)
{
    SplashRun run;
    run.token = QStringLiteral("tok-1");
    run.trialEngineFails = true;
    run.start();
    // The throw cuts off the steps after the trial engine: neither the hotkeys nor the app_entry
    // event appear, and the token set above is not sent.
    ASSERT_EQ(run.did.size(), 2u);
    EXPECT_EQ(run.did[0].rfind("usage:error_msg=splash-", 0), 0u) << run.did[0];
    EXPECT_NE(run.did[0].find("engine list locked"), std::string::npos) << run.did[0];
    EXPECT_EQ(run.did[1], "go:login");
}

// Outside the main window there is nowhere to go: the failure reaches the window's error handler
// and the program runs on.
TEST(SplashBloc, navigationThatFails_reachesTheErrorHandler_notTheEventLoop)
{
    std::vector<QString> reports;
    ErrorGuard::setHandler([&](const QString &report) { reports.push_back(report); });
    SplashRun run;
    run.navigationFails = true;
    run.start();
    // Reset before the assertions: a failing ASSERT leaves the test at once, and the handler would
    // keep a reference to the dead reports list.
    ErrorGuard::resetHandler();
    // The switch stays on, so both navigations throw. The first failure is sent as a usage event
    // and followed by a second try; just one report is expected for the two.
    EXPECT_EQ(run.did, (Steps{"trial", "hotkeys", "usage:app_entry=", "go:login",
                              "usage:error_msg=splash-please set globalNavigatorKey", "go:login"}));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].contains(QStringLiteral("please set globalNavigatorKey"))) << reports[0].toStdString();
}

} // namespace
