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

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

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
    pumpStarts();
    // A guard against a task that never ends, not a measure: the largest transfer of the tests
    // (256 MB) takes some seconds, several times that on a busy machine or under the sanitizers.
    while (!done() && real.elapsed() < 60000)
        pumpTurn(done, stepMs);
}

bool NetFixture::pumpFor(qint64 ms, int stepMs)
{
    const qint64 until = clock.nowMs() + ms;
    QElapsedTimer real;
    real.start();
    pumpStarts();
    // Over only once the process has settled too: what the last turns set going has had its say.
    while (clock.nowMs() < until || !settled()) {
        if (real.elapsed() > 60000)
            return false;
        pumpTurn([] { return false; }, stepMs, until);
    }
    return true;
}

namespace {
// Each turn lasts at least a few real milliseconds: a request sent as the last stir came has
// had well over fifty of them to reach the doubles before the clock may jump, and the jump
// lands on the next timer due, most often a poll's, before the request's own time-outs.
constexpr int quietTurnsBeforeJump = 12;
// A timer that fired without starting another, sending a request or setting a worker going did
// little: a few turns show whether it reached the plug-in, and a ticking clock costs little.
constexpr int quietTurnsAfterFire = 4;
// No jump passes more than a poll's interval: work the doubles cannot see (a child process, a
// file being written) that outlasts one jump still has many turns before a long time-out.
constexpr qint64 longestJumpMs = 5000;
}

void NetFixture::pumpTurn(const std::function<bool()> &done, int stepMs, std::optional<qint64> untilMs)
{
    QElapsedTimer slice;
    slice.start();
    // Events first, then the look at `done`: a look that takes longer than the slice (a file read
    // under its lock on a busy machine takes tens of milliseconds) would otherwise leave every turn
    // before a single event is handled, and the work the test waits for would never run.
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    } while (!done() && slice.elapsed() < 5);
    if (done() || stepMs <= 0)
        return;
    const Stir stir{clock.stirs(), server.requests().size(), server.openConnections()};
    if (stir != m_lastStir || workUnderWay()) {
        m_lastStir = stir;
        m_quietTurns = 0;
    } else if (m_fired) {
        m_quietTurns = std::min(m_quietTurns + 1, quietTurnsBeforeJump - quietTurnsAfterFire);
    } else {
        ++m_quietTurns;
    }
    const qint64 now = clock.nowMs();
    qint64 target = now + stepMs;
    if (settled()) {
        if (const std::optional<qint64> due = clock.nextDueMs())
            target = std::max(target, std::min(*due, now + longestJumpMs));
        else if (untilMs)
            target = std::min(*untilMs, now + longestJumpMs);
    }
    if (untilMs)
        target = std::min(target, *untilMs);
    const std::optional<qint64> due = clock.nextDueMs();
    m_fired = target > now && due && *due <= target;
    if (target > now)
        moveClock(target - now);
}

bool NetFixture::settled() const
{
    return m_quietTurns >= quietTurnsBeforeJump;
}

bool NetFixture::workUnderWay() const
{
    return server.openConnections() > server.stalledConnections()
        || QThreadPool::globalInstance()->activeThreadCount() > 0;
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
