// The window's composition root and its network objects: the account and network steps run as
// the start-up runs them, then the registered objects are used as the pages will use them, against
// the loopback backend.
#include "app/app_error_handler.h"
#include "app/module_startup_services.h"
#include "backend_double.h"
#include "core/constants.h"
#include "core/error_guard.h"
#include "core/service_registry.h"
#include "core/sp.h"
#include "net/account_manager.h"
#include "net/ali_log.h"
#include "net/assets_manager.h"
#include "net/auth_apis.h"
#include "net/index_apis.h"
#include "net/netx.h"
#include "net/toaster.h"
#include "log_sink_double.h"
#include "support/test_support.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using TestSupport::runTask;

namespace {

class RecordingToaster : public Toaster {
public:
    void showCenterToastLang(const QString &langKey) override { keys << langKey; }
    QStringList keys;
};

class ModuleStartupNetworkTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        backend = new BackendDouble(server);
        qputenv("PIXVANE_BACKEND_URL", server.baseUrl().toUtf8());
        qputenv("PIXVANE_LOG_URL", server.baseUrl().toUtf8());
        Constants::resetForTests();
        ServiceRegistry::instance().clearForTests();
        SP::closeForTests();
        SP::init();
        SP::removeAll();
        ServiceRegistry::instance().registerService<SP>([] { return std::make_shared<SP>(); });

        services.registerAccount();
        runTask(services.loadLanguage());
        runTask(services.registerNetXManager());
        runTask(services.registerAssets());
        services.registerOnDemandServices();
        runTask(services.registerUsageLog());
    }
    void TearDown() override
    {
        TestSupport::drainEvents();
        ServiceRegistry::instance().clearForTests();
        SP::closeForTests();
        Constants::resetForTests();
    }

    // The form of the backend's last request to `path`.
    RecordedRequest::Pairs lastForm(const char *path) const
    {
        const QList<RecordedRequest> seen = backend->requests(QString::fromLatin1(path));
        return seen.isEmpty() ? RecordedRequest::Pairs{} : seen.last().form();
    }

    HttpDoubleServer server;
    BackendDouble *backend = nullptr; // owned by the server
    ModuleStartupServices services;
};

} // namespace

TEST_F(ModuleStartupNetworkTest, theAccountsTokenReachesTheWindowsRequestsAndUsageLog)
{
    auto &registry = ServiceRegistry::instance();
    // Filed before the sender's first lookup, as the window's toast service is.
    auto toaster = std::make_shared<RecordingToaster>();
    registry.registerInstance<Toaster>(toaster);
    const NetX netx = *registry.of<NetX>();
    const auto account = registry.of<AccountManager>();
    const BackendDouble::User user = BackendDouble::demoUser();

    const BaseResponse<LoginEntity> login = runTask(AuthApis(netx).accountLogin(user.account, user.password));
    ASSERT_TRUE(login.isDataOK());
    account->setLoginData(login.data);
    TestSupport::drainEvents();
    EXPECT_EQ(registry.of<AliLog>()->params()["uid"], user.uuid.toStdString());

    runTask(IndexApis(netx).checkVersion(true));
    RecordedRequest::Pairs form = lastForm("api/user/checkVersion");
    EXPECT_TRUE(form.contains(qMakePair(QStringLiteral("token"), user.token)));
    EXPECT_TRUE(form.contains(qMakePair(QStringLiteral("lang"), QStringLiteral("zh_CN"))));

    account->signOut();
    runTask(IndexApis(netx).checkVersion(true));
    form = lastForm("api/user/checkVersion");
    EXPECT_TRUE(form.contains(qMakePair(QStringLiteral("token"), QString())));

    backend->setFault({}, BackendDouble::Fault::status500);
    runTask(IndexApis(netx).checkVersion(true));
    EXPECT_EQ(toaster->keys, QStringList{QString::fromLatin1(NetX::serverErrorToast)});
}

TEST_F(ModuleStartupNetworkTest, theAccountKeepsItsForbiddenWordsInTheWindowsUserFolder)
{
    auto &registry = ServiceRegistry::instance();
    const auto account = registry.of<AccountManager>();
    backend->setForbiddenWords({QStringLiteral("badword")});

    runTask(account->loadMinGanCiKu(IndexApis(*registry.of<NetX>())));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return account->forbiddenWords().has_value(); }));

    EXPECT_EQ(*account->forbiddenWords(), QStringList{QStringLiteral("badword")});
    EXPECT_TRUE(QFileInfo(registry.of<AssetsManager>()->usrPath() + QStringLiteral("/forbidden.txt")).isFile());
}

namespace {

// The window's error handler installed as the start-up installs it, its reports going out through
// the composition root.
class ErrorReportTest : public ModuleStartupNetworkTest {
protected:
    void SetUp() override
    {
        ModuleStartupNetworkTest::SetUp();
        logSink = new LogSinkDouble(server);
        AppErrorHandler::install(QStringLiteral("SubWindow"), [this](const QString &report) { services.sendErrorReport(report); });
    }
    void TearDown() override
    {
        ErrorGuard::resetHandler();
        ErrorGuard::setWindowName(QStringLiteral("MainWindow"));
        ModuleStartupNetworkTest::TearDown();
    }

    QString sentValue(const QString &key) const
    {
        const QList<RecordedRequest::Pairs> events = logSink->events();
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
    ASSERT_NE(home, QDir::rootPath());
    ErrorGuard::run("page handler", [&] {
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
    EXPECT_LE(text.size(), AppErrorHandler::usageTextLimit + 40);
    EXPECT_TRUE(text.endsWith(QStringLiteral("chars in all)")));
}

TEST_F(ErrorReportTest, withoutAUsageLogABareErrorEventIsSent)
{
    ServiceRegistry::instance().clearForTests();
    ErrorGuard::run("timer", [] { throw std::runtime_error("private detail"); });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !logSink->events().isEmpty(); }));
    EXPECT_EQ(sentValue("e"), "AliLogEvent.errorMsg");
    EXPECT_EQ(sentValue("ev"), "errorMsg");
}

} // namespace
