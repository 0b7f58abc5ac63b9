// The window's composition root and its network objects: the account and network steps run as
// the start-up runs them, then the registered objects are used as the pages will use them, against
// the loopback backend. The request layer's toasts show in the window the start-up attached.
#include "account/account_login_page.h"
#include "account/account_login_view.h"
#include "account/invite_page.h"
#include "account/invite_view.h"
#include "account/settings_page.h"
#include "app/app_error_handler.h"
#include "app/module_startup_services.h"
#include "backend_double.h"
#include "core/constants.h"
#include "core/error_guard.h"
#include "core/i18n.h"
#include "core/service_registry.h"
#include "core/sp.h"
#include "engine/ai_engine_manager.h"
#include "engine/ai_factory.h"
#include "engine/private_engine.h"
#include "engine/server_engine.h"
#include "engine/stable_diffusion_engine.h"
#include "log_sink_double.h"
#include "net/account_manager.h"
#include "net/ali_log.h"
#include "net/assets_manager.h"
#include "net/auth_apis.h"
#include "net/index_apis.h"
#include "net/netx.h"
#include "net/secret_store.h"
#include "net/toaster.h"
#include "support/test_support.h"
#include "support/virtual_timer_service.h"
#include "ui/controls/pill_button.h"
#include "ui/controls/valid_hit.h"
#include "ui/dialogs/common_center_dialog.h"
#include "ui/dialogs/dialog_overlay.h"
#include "ui/toast_view.h"
#include "ui/uix.h"
#include "ui/window/route_navigator.h"
#include "ui/window/router_x.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

using TestSupport::runTask;

namespace {

// Each test gets a new loopback server, an empty service registry and emptied preferences. The
// registry, SP and Constants belong to the process and not to the fixture, so they are reset
// before and after each test. The tests mostly reach the objects through the registry, as the
// pages do.
class ModuleStartupNetworkTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        backend = new BackendDouble(server);
        // The server's port is known only after listen(), so the addresses are set here, before
        // Constants is reset and before a service is made.
        qputenv("PIXVANE_BACKEND_URL", server.baseUrl().toUtf8());
        qputenv("PIXVANE_LOG_URL", server.baseUrl().toUtf8());
        Constants::resetForTests();
        ServiceRegistry::instance().clearForTests();
        SP::closeForTests();
        SP::init();
        // Stored preferences outlast the test that wrote them; removing them keeps an earlier
        // login out of the account step.
        SP::removeAll();
        ServiceRegistry::instance().registerService<SP>([] { return std::make_shared<SP>(); });

        window->resize(420, 680);
        window->show();
        // The window is handed over before the first step runs, because the toasts that the tests
        // look for are its children.
        services.setWindow(window.get());
        services.registerAccount();
        runTask(services.loadLanguage());
        runTask(services.registerNetXManager());
        runTask(services.registerAssets());
        services.registerOnDemandServices();
        runTask(services.registerUsageLog());
    }
    void TearDown() override
    {
        // Queued work runs while the services it may use still exist. The services go next, then
        // the window they were given, and the preferences are closed when nothing registered can
        // write to them any more.
        TestSupport::drainEvents();
        ServiceRegistry::instance().clearForTests();
        window.reset();
        SP::closeForTests();
        Constants::resetForTests();
    }

    // The text of the toast the window shows; empty when none shows.
    static QString shownToast()
    {
        ToastView *toast = ServiceRegistry::instance().of<UIX>()->shownToast();
        return toast ? toast->message() : QString();
    }
    // Takes the expected text from the window's own language table, so the checks hold in
    // whichever language was loaded.
    static QString textOf(LangKey key) { return ServiceRegistry::instance().of<I18N>()->text(key); }

    // Runs `task` while `clock` moves 200 ms after every few real milliseconds of work, so
    // loopback traffic completes long before a time-out falls due.
    template<typename T>
    static bool drive(QCoro::Task<T> task, VirtualTimerService &clock)
    {
        bool finished = false;
        auto waiter = [&]() -> QCoro::Task<> {
            co_await task;
            finished = true;
        };
        // The coroutine starts with this call and runs to its first suspension; finished turns
        // true only after task has completed.
        auto running = waiter();
        QElapsedTimer real;
        real.start();
        // The cap of 15 s is real time and ends a task that never completes, with false as the
        // result. A round takes about 5 ms of real time and moves the clock 200 ms, so a time-out
        // of 10 s, for example, falls due after 50 rounds, about a quarter of a second.
        while (!finished && real.elapsed() < 15000) {
            QElapsedTimer slice;
            slice.start();
            while (!finished && slice.elapsed() < 5) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                QThread::msleep(1);
            }
            // No further step once the task is done: a toast it has just shown would otherwise
            // lose 200 ms of the display time that the caller still wants to measure.
            if (!finished)
                clock.advance(200);
        }
        return finished;
    }

    // The form of the backend's last request to `path`.
    RecordedRequest::Pairs lastForm(const char *path) const
    {
        const QList<RecordedRequest> seen = backend->requests(QString::fromLatin1(path));
        // With no request to that path the form is empty, so a contains() check on it fails as a
        // normal expectation instead of reading the last element of an empty list.
        return seen.isEmpty() ? RecordedRequest::Pairs{} : seen.last().form();
    }

    HttpDoubleServer server;
    BackendDouble *backend = nullptr; // owned by the server
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    ModuleStartupServices services;
};

} // namespace

TEST_F(ModuleStartupNetworkTest, theAccountsTokenReachesTheWindowsRequestsAndUsageLog)
{
    auto &registry = ServiceRegistry::instance();
    // This copy is taken before the login. It later sends the user's token, and an empty one after
    // signOut(), which shows that the token is looked up for each request and not kept from the
    // time of the copy.
    const NetX netx = *registry.of<NetX>();
    const auto account = registry.of<AccountManager>();
    const BackendDouble::User user = BackendDouble::demoUser();

    const BaseResponse<LoginEntity> login = runTask(AuthApis(netx).accountLogin(user.account, user.password));
    ASSERT_TRUE(login.isDataOK());
    account->setLoginData(login.data);
    // Work queued by the login data runs before the log's uid is read.
    TestSupport::drainEvents();
    EXPECT_EQ(registry.of<AliLog>()->params()["uid"], user.uuid.toStdString());

    runTask(IndexApis(netx).checkVersion(true));
    RecordedRequest::Pairs form = lastForm("api/user/checkVersion");
    EXPECT_TRUE(form.contains(qMakePair(QStringLiteral("token"), user.token)));
    EXPECT_TRUE(form.contains(qMakePair(QStringLiteral("lang"), QStringLiteral("zh_CN"))));

    account->signOut();
    runTask(IndexApis(netx).checkVersion(true));
    form = lastForm("api/user/checkVersion");
    // The token field is still sent after the sign-out, with an empty value; a form without the
    // field would not match this pair.
    EXPECT_TRUE(form.contains(qMakePair(QStringLiteral("token"), QString())));

    // No toast may be up before the fault is set, so the one found afterwards must come from the
    // request answered with status 500.
    EXPECT_TRUE(shownToast().isEmpty());
    backend->setFault({}, BackendDouble::Fault::status500);
    runTask(IndexApis(netx).checkVersion(true));
    EXPECT_EQ(shownToast(), textOf(LangKey::net_error_try4));
}

TEST_F(ModuleStartupNetworkTest, theAccountKeepsItsForbiddenWordsInTheWindowsUserFolder)
{
    auto &registry = ServiceRegistry::instance();
    const auto account = registry.of<AccountManager>();
    backend->setForbiddenWords({QStringLiteral("badword")});

    runTask(account->loadMinGanCiKu(IndexApis(*registry.of<NetX>())));
    // The words are held in an optional, which must have a value before the next line dereferences
    // it; the assertion ends the test otherwise.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return account->forbiddenWords().has_value(); }));

    EXPECT_EQ(*account->forbiddenWords(), QStringList{QStringLiteral("badword")});
    EXPECT_TRUE(QFileInfo(registry.of<AssetsManager>()->usrPath() + QStringLiteral("/forbidden.txt")).isFile());
}

TEST_F(ModuleStartupNetworkTest, theEngineListIsTheWindowsUserFolderFile)
{
    auto &registry = ServiceRegistry::instance();
    const auto engines = registry.of<AIEngineManager>();
    // Two lookups must give one manager, or two pages would each work on an engine list of their
    // own.
    EXPECT_EQ(engines, registry.of<AIEngineManager>());
    ASSERT_TRUE(runTask(engines->createTrialEngine()));
    EXPECT_TRUE(QFileInfo(registry.of<AssetsManager>()->usrPath() + QStringLiteral("/ai_cfg.json")).isFile());
    EXPECT_TRUE(registry.has<AIFactory>());
}

TEST_F(ModuleStartupNetworkTest, theWindowsEngineFactoryMakesTheEngineOfEachKind)
{
    const auto factory = ServiceRegistry::instance().of<AIFactory>();
    // A text that names no known kind, such as "other", gives stable_diffusion, so an entry with
    // an unfamiliar kind still gets an engine and never a null pointer.
    const std::pair<QString, AIEngineKind> kinds[] = {
        {QStringLiteral("stable_diffusion"), AIEngineKind::stable_diffusion},
        {QStringLiteral(""), AIEngineKind::stable_diffusion},
        {QStringLiteral("other"), AIEngineKind::stable_diffusion},
        {QStringLiteral("server"), AIEngineKind::server},
        {QStringLiteral("private"), AIEngineKind::private_server},
    };
    for (const auto &[text, kind] : kinds) {
        const auto engine = factory->obtainEngine(AIEngineItemEntity::newDefEntity(false, text, QStringLiteral("7")));
        ASSERT_TRUE(engine) << text.toStdString();
        EXPECT_EQ(engine->kind(), kind) << text.toStdString();
        EXPECT_EQ(engine->timeout(), AbsAIEngine::generationTimeoutMs);
    }
    // kind() is what an engine says of itself; these casts check that the object behind it has the
    // matching class.
    EXPECT_TRUE(std::dynamic_pointer_cast<ServerEngine>(factory->obtainEngine(AIEngineItemEntity::newDefEntity(false, "server", "-9"))));
    EXPECT_TRUE(std::dynamic_pointer_cast<PrivateEngine>(factory->obtainEngine(AIEngineItemEntity::newDefEntity(false, "private", "8"))));
}

TEST_F(ModuleStartupNetworkTest, aBackendTimeOutShowsTheTimeOutToastInTheWindow)
{
    VirtualTimerService clock;
    // Installed before the request starts, so that the request's time-out is set on this clock,
    // which drive() then moves.
    clock.install();
    // Under this fault no headers come back, so the time-out is what ends the request.
    backend->setFault({}, BackendDouble::Fault::stallBeforeHeaders);

    ASSERT_TRUE(drive(IndexApis(*ServiceRegistry::instance().of<NetX>()).checkVersion(true), clock));

    ToastView *toast = ServiceRegistry::instance().of<UIX>()->shownToast();
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->parentWidget(), window.get());
    EXPECT_TRUE(toast->isVisible());
    EXPECT_EQ(toast->position(), ToastView::Position::centre);
    EXPECT_EQ(toast->message(), textOf(LangKey::net_error_try2));
    EXPECT_FALSE(toast->message().isEmpty());
    // The toast's geometry is relative to its parent, which is the window, so it can be compared
    // with the window's rect without mapping.
    EXPECT_TRUE(window->rect().contains(toast->geometry()));

    // The display time of the toast runs on the virtual clock as well; moving it by that time
    // takes the toast down without a wait.
    clock.advance(UIX::toastDisplayMs);
    EXPECT_TRUE(shownToast().isEmpty());
}

TEST_F(ModuleStartupNetworkTest, aLanguageKeyTheTablesDoNotKnowShowsNoToast)
{
    const auto toaster = ServiceRegistry::instance().of<Toaster>();
    toaster->showCenterToastLang(QStringLiteral("no_such_key"));
    EXPECT_TRUE(shownToast().isEmpty());
    // The counter-check: the same toaster shows a toast for a known key, so the silence above is
    // due to the key and not to a toaster without a window.
    toaster->showCenterToastLang(QString::fromLatin1(NetX::serverErrorToast));
    EXPECT_EQ(shownToast(), textOf(LangKey::net_error_try4));
}

namespace {

// The window's error handler installed as the start-up installs it, its reports going out through
// the composition root.
class ErrorReportTest : public ModuleStartupNetworkTest {
protected:
    void SetUp() override
    {
        ModuleStartupNetworkTest::SetUp();
        // The sink sits on the fixture's server, whose address SetUp of the base class also gave
        // as the log address, so what sendErrorReport() sends arrives there.
        logSink = new LogSinkDouble(server);
        // The handler captures this and outlives the call, so TearDown must take it out before the
        // fixture's services go.
        AppErrorHandler::install(QStringLiteral("SubWindow"), [this](const QString &report) { services.sendErrorReport(report); });
    }
    void TearDown() override
    {
        // Taken out before the base class clears the registry, so an error raised during the rest
        // of the clean-up does not go through this fixture. The window name is static state too
        // and goes back to MainWindow for the tests that follow.
        ErrorGuard::resetHandler();
        ErrorGuard::setWindowName(QStringLiteral("MainWindow"));
        ModuleStartupNetworkTest::TearDown();
    }

    QString sentValue(const QString &key) const
    {
        const QList<RecordedRequest::Pairs> events = logSink->events();
        // The two arms of the conditional together give a temporary list, and the range-for keeps
        // it alive until the loop ends.
        for (const auto &[name, value] : events.isEmpty() ? RecordedRequest::Pairs{} : events.last())
            if (name == key)
                return value;
        return QStringLiteral("<none>");
    }

    LogSinkDouble *logSink = nullptr; // owned by the server
};

TEST_F(ErrorReportTest, anUncaughtErrorReachesTheUsageLogWithoutSecretsOrTheHomeFolder)
{
    const QString token = QStringLiteral("tok-7f3a9c2e51d04b");
    const QString home = QDir::homePath();
    // If the home folder were the root, its path would be part of any absolute path and the check
    // that it is absent would mean nothing.
    ASSERT_NE(home, QDir::rootPath());
    ErrorGuard::run("page handler", [&] {
        // One message with everything that must be treated: a path below the home folder, a token
        // in a query, and 200 lines of 30 characters each, 6000 in all, to bring the text over the
        // usage limit.
        throw std::runtime_error((QStringLiteral("cannot read ") + home + QStringLiteral("/Pixvane/Usr/history.json?token=")
                                  + token + QStringLiteral("\n") + QStringLiteral("at frame in page.cpp, line 7;\n").repeated(200))
                                     .toStdString());
    });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !logSink->events().isEmpty(); }));

    EXPECT_EQ(sentValue("e"), "error_msg");
    const QString text = sentValue("ev");
    EXPECT_TRUE(text.startsWith(QStringLiteral("PlatformError(SubWindow): \ncannot read ~/Pixvane/Usr/history.json?token=")))
        << text.left(200).toStdString();
    EXPECT_FALSE(text.contains(token));
    EXPECT_FALSE(text.contains(home));
    // The 40 characters on top of the limit leave room for the closing note with the full length,
    // which the next line looks for.
    EXPECT_LE(text.size(), AppErrorHandler::usageTextLimit + 40);
    EXPECT_TRUE(text.endsWith(QStringLiteral("chars in all)")));
}

TEST_F(ErrorReportTest, withoutAUsageLogABareErrorEventIsSent)
{
    // With the registry empty no AliLog can be found, so the report takes the way that needs no
    // service. It carries fixed words in both fields, and the text of the exception does not
    // appear in them.
    ServiceRegistry::instance().clearForTests();
    ErrorGuard::run("timer", [] { throw std::runtime_error("private detail"); });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !logSink->events().isEmpty(); }));
    EXPECT_EQ(sentValue("e"), "AliLogEvent.errorMsg");
    EXPECT_EQ(sentValue("ev"), "errorMsg");
}

} // namespace

namespace {

// The account screens as their routes build them over the window's services, on the window's
// navigator above a first page that stands for the splash.
class AccountRoutesTest : public ModuleStartupNetworkTest {
protected:
    void SetUp() override
    {
        ModuleStartupNetworkTest::SetUp();
        services.openPluginChannel();
        services.registerPhotoshopClients();
        // The route table is static in RouterX: it is set for each test before a name is pushed,
        // and undone in TearDown. The name "index" leads to the main page.
        RouterX::setRoutePages({{QStringLiteral("login"), &AccountLoginPage::make},
                                {QStringLiteral("index"), &SettingsPage::make},
                                {QStringLiteral("invite"), &InvitePage::make}});
        navigator = new RouteNavigator(window.get());
        navigator->resize(window->size());
        navigator->show();
        RouterX::setNavigator(navigator);
        // This plain page makes the depth 1. A route pushed above it makes 2, and replacing that
        // route must leave 2, which the tests check.
        navigator->push(new QWidget);
    }
    void TearDown() override
    {
        // RouterX was given a navigator that the window owns, so it lets go of it before the base
        // class deletes the window.
        RouterX::resetForTests();
        ValidHit::resetForTests();
        ModuleStartupNetworkTest::TearDown();
    }

    // The navigator's top page once it is of type T and every page that went is gone.
    template<typename T>
    T *topOnceSettled()
    {
        // Settles before each look at the top page, for up to 10 s. If the type never matches, the
        // last cast leaves null, so callers must check the result. The settle after the wait lets
        // replaced pages be deleted, and the callers' QPointer checks depend on that.
        T *top = nullptr;
        TestSupport::waitUntil([&] {
            TestSupport::settle();
            top = qobject_cast<T *>(navigator->top());
            return top != nullptr;
        }, 10000);
        TestSupport::settle();
        return top;
    }

    static void tap(QWidget *control)
    {
        // These tests run without a virtual clock, so the repeat guard is cleared to let two taps
        // in quick succession both count.
        ValidHit::resetForTests();
        QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
    }

    RouteNavigator *navigator = nullptr; // owned by the window
};

} // namespace

// Each login replaces the login route with the main page and each sign-out the main page with the
// login route: cycle after cycle the navigator holds the first page and one route, and a login page
// with a typed password never stays alive under the main page.
TEST_F(AccountRoutesTest, loginAndSignOut_replaceTheirRoutes_cycleAfterCycle)
{
    const BackendDouble::User user = BackendDouble::demoUser();
    const auto secrets = SecretStore::platformDefault();
    RouterX::pushNamed(QStringLiteral("login"));
    for (int cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE(cycle);
        // A QPointer turns null when its page is deleted, so the later check on login proves that
        // the page with the password is gone and not merely hidden.
        QPointer<AccountLoginPage> login = topOnceSettled<AccountLoginPage>();
        ASSERT_TRUE(login);
        login->view()->emailField()->setText(user.account);
        login->view()->passwordField()->setText(user.password);
        QTest::keyClick(login->view()->passwordField(), Qt::Key_Return);

        QPointer<SettingsPage> main = topOnceSettled<SettingsPage>();
        ASSERT_TRUE(main);
        EXPECT_FALSE(login);
        EXPECT_EQ(navigator->depth(), 2);
        EXPECT_EQ(secrets->read(QString::fromLatin1(SecretStore::loginTokenKey)), user.token);
        EXPECT_EQ(main->view()->uidLabel()->text(), QStringLiteral("UID : ") + user.uuid);

        tap(main->view()->signOutText());
        const auto uix = ServiceRegistry::instance().of<UIX>();
        // A tap on the sign-out text only opens a question. The sign-out itself follows from the
        // dialog's right button.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !uix->openDialogs().isEmpty(); }));
        auto *quit = qobject_cast<CommonCenterDialog *>(uix->openDialogs().last()->view());
        ASSERT_NE(quit, nullptr);
        tap(quit->rightButton());

        ASSERT_TRUE(topOnceSettled<AccountLoginPage>());
        EXPECT_FALSE(main);
        EXPECT_EQ(navigator->depth(), 2);
        // Sign-out must empty both places: the token in the secret store and the user record in
        // the preferences.
        EXPECT_FALSE(secrets->read(QString::fromLatin1(SecretStore::loginTokenKey)));
        EXPECT_TRUE(SP::getString(QStringLiteral("key_user_info")).isEmpty());
    }
    // One request for each of the two cycles: the second login really went to the backend, and
    // neither was sent twice.
    EXPECT_EQ(backend->requests(QStringLiteral("api/user/login")).size(), 2);
}

// A code the backend binds replaces the invitation with the main page.
TEST_F(AccountRoutesTest, aBoundInvitationCode_replacesTheInvitationRoute)
{
    const auto account = ServiceRegistry::instance().of<AccountManager>();
    // The login data is filed directly, without the login page, so that the invitation is bound
    // for a known user.
    account->setLoginData(LoginEntity::fromJson(backend->loginData(BackendDouble::demoUser())));
    RouterX::pushNamed(QStringLiteral("invite"));
    QPointer<InvitePage> invite = topOnceSettled<InvitePage>();
    ASSERT_TRUE(invite);
    invite->view()->codeField()->setText(QStringLiteral("WELCOME"));
    tap(invite->view()->confirmButton());
    ASSERT_TRUE(topOnceSettled<SettingsPage>());
    EXPECT_FALSE(invite);
    EXPECT_EQ(navigator->depth(), 2);
    // Exactly one binding, asserted before first() reads it; it must carry the uuid of the user
    // filed above.
    ASSERT_EQ(backend->bindings().size(), 1);
    EXPECT_EQ(backend->bindings().first().uuid, BackendDouble::demoUser().uuid);
}
