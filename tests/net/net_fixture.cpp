#include "net_fixture.h"

#include "core/console_storage.h"
#include "core/constants.h"
#include "core/log_x.h"
#include "core/service_registry.h"
#include "core/sp.h"
#include "net/account_manager.h"
#include "net/assets_manager.h"
#include "net/file_secret_store.h"
#include "net/netx_manager.h"

#include <QFile>
#include <QThread>

namespace {

QStringList &printedLines()
{
    static QStringList lines;
    return lines;
}

void capture(QtMsgType, const QMessageLogContext &, const QString &message)
{
    printedLines() << message;
}

} // namespace

void NetFixture::SetUp()
{
    ASSERT_TRUE(server.listen());
    backend = new BackendDouble(server);
    logSink = new LogSinkDouble(server);
    cdn = new CdnDouble(server);
    qputenv("PIXVANE_BACKEND_URL", server.baseUrl().toUtf8());
    qputenv("PIXVANE_LOG_URL", server.baseUrl().toUtf8());
    qputenv("PIXVANE_CDN_URL", cdn->url({}).toUtf8());
    qputenv("PIXVANE_LOCAL_ENGINE_URL", "http://127.0.0.1:1/local-engine");
    Constants::resetForTests();
    clock.install();

    printedLines().clear();
    qInstallMessageHandler(capture);
    LogX::setConsolePrinting(true);
    ConsoleStorage::shared().clear();
    Console::logEnabled(true);

    ServiceRegistry::instance().clearForTests();
    SP::init();
    SP::removeAll();
    secrets = std::make_shared<FileSecretStore>();
    QFile::remove(secrets->path());
    assets = std::make_shared<AssetsManager>();
    TestSupport::runTask(assets->init());
    account = std::make_shared<AccountManager>(secrets, assets);
    netxManager = std::make_shared<NetXManager>(account);
    account->setTokenListener([manager = std::weak_ptr<NetXManager>(netxManager)](const QString &token) {
        if (const auto target = manager.lock())
            target->updateToken(token);
    });
    TestSupport::runTask(netxManager->initParams());
    toaster = std::make_shared<RecordingToaster>();
    netx = NetX(netxManager, toaster);
}

void NetFixture::TearDown()
{
    TestSupport::drainEvents();
    ServiceRegistry::instance().clearForTests();
    Console::logEnabled(false);
    ConsoleStorage::shared().clear();
    LogX::setConsolePrinting(false);
    qInstallMessageHandler(nullptr);
    Constants::resetForTests();
}

void NetFixture::drive(QCoro::Task<> task, int stepMs)
{
    bool finished = false;
    auto waiter = [&]() -> QCoro::Task<> {
        co_await task;
        finished = true;
    };
    auto running = waiter();
    driveUntil([&] { return finished; }, stepMs);
    if (!finished)
        throw std::runtime_error("task did not finish");
}

void NetFixture::driveUntil(const std::function<bool()> &done, int stepMs)
{
    QElapsedTimer real;
    real.start();
    // Each virtual step follows a few real milliseconds of event processing, so work on loopback
    // (connecting, sending) completes long before a virtual time-out can fall due.
    while (!done() && real.elapsed() < 15000) {
        QElapsedTimer slice;
        slice.start();
        while (!done() && slice.elapsed() < 5) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
        if (!done() && stepMs > 0)
            clock.advance(stepMs);
    }
}

QString NetFixture::capturedLog() const
{
    QStringList lines;
    for (const LogItem &item : ConsoleStorage::shared().logs())
        lines << item.message;
    lines << printedLines();
    return lines.join(QLatin1Char('\n'));
}

bool NetFixture::allConnectionsClosed()
{
    return TestSupport::waitUntil([this] { return server.openConnections() == 0; }, 5000);
}
