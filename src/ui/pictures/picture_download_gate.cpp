#include "ui/pictures/picture_download_gate.h"

#include "core/body_room.h"
#include "core/error_guard.h"
#include "core/timer_service.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QHash>
#include <QHostAddress>
#include <QHostInfo>
#include <QPromise>
#include <QUrl>

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <limits>
#include <list>
#include <utility>

namespace {

// One text for each IP address: an IPv4 address written as IPv6 is the IPv4 one.
QString addressText(QHostAddress address)
{
    bool isIpv4 = false;
    if (const quint32 ipv4 = address.toIPv4Address(&isIpv4); isIpv4)
        return QHostAddress(ipv4).toString();
    return QLatin1Char('[') + address.toString() + QLatin1Char(']');
}

// The host when it is an IP address already, as addressText() writes it; else empty.
QString literalAddress(const QString &host)
{
    QHostAddress address;
    return address.setAddress(host) ? addressText(address) : QString();
}

// The first address Qt's own lookup finds (a socket tries it first), through the lookup cache it
// shares with the sockets.
QCoro::Task<QString> systemAddress(QString host)
{
    auto promise = std::make_shared<QPromise<QString>>();
    promise->start();
    QFutureWatcher<QString> watcher;
    watcher.setFuture(promise->future());
    QHostInfo::lookupHost(host, QCoreApplication::instance(), [promise](const QHostInfo &found) {
        promise->addResult(found.addresses().isEmpty() ? QString() : addressText(found.addresses().constFirst()));
        promise->finish();
    });
    co_await qCoro(&watcher, &QFutureWatcher<QString>::finished);
    const QFuture<QString> future = watcher.future();
    co_return future.resultCount() > 0 ? future.result() : QString();
}

} // namespace

struct PictureDownloadGate::Server {
    std::unique_ptr<TurnGate> underWay = std::make_unique<TurnGate>(underWayPerServer);
    std::unique_ptr<TurnGate> connections = std::make_unique<TurnGate>(connectionsPerServer);

    bool idle() const
    {
        return underWay->held() == 0 && underWay->waiting() == 0 && connections->held() == 0
            && connections->waiting() == 0;
    }
};

struct PictureDownloadGate::Shared {
    // Gone with the gate; the waiters they let through find them so.
    std::unique_ptr<TurnGate> underWay = std::make_unique<TurnGate>(underWayAtOnce);
    std::unique_ptr<TurnGate> connections = std::make_unique<TurnGate>(connectionsAtOnce);
    std::unique_ptr<TurnGate> large = std::make_unique<TurnGate>(largeAtOnce);
    // By scheme, IP address and port; a server goes once none of its downloads holds or waits for
    // a turn.
    QHash<QString, std::shared_ptr<Server>> servers;
    // The passes set aside, the longest first; each takes itself out as it goes.
    std::list<Pass *> aside;
    Resolve resolve;
    bool open = true;

    std::shared_ptr<Server> serverOf(const QString &key)
    {
        servers.removeIf([](const auto &entry) { return entry.value()->idle(); });
        std::shared_ptr<Server> &server = servers[key];
        if (!server)
            server = std::make_shared<Server>();
        return server;
    }
};

PictureDownloadGate::PictureDownloadGate()
    : PictureDownloadGate(systemAddress)
{
}

PictureDownloadGate::PictureDownloadGate(Resolve resolve)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->resolve = std::move(resolve);
}

PictureDownloadGate::~PictureDownloadGate()
{
    m_shared->open = false;
    m_shared->underWay.reset();
    m_shared->connections.reset();
    m_shared->large.reset();
    for (const std::shared_ptr<Server> &server : std::as_const(m_shared->servers)) {
        server->underWay.reset();
        server->connections.reset();
    }
    m_shared->servers.clear();
}

QCoro::Task<std::shared_ptr<PictureDownloadGate::Pass>> PictureDownloadGate::enter(QString address)
{
    // Copies: the gate may be gone when a wait ends. The tasks are named: GCC 12 miscompiles a
    // temporary that owns something in a co_await expression. A server's turn comes before the
    // total's, so that the downloads waiting for a server that holds its share hold none of the
    // others'.
    const std::shared_ptr<Shared> shared = m_shared;
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    // An address needs no lookup, so downloads from one pass in the order they were asked for.
    QString reached = literalAddress(url.host());
    if (reached.isEmpty() && shared->resolve) {
        auto resolving = shared->resolve(url.host());
        reached = co_await resolving;
        if (!shared->open)
            co_return std::shared_ptr<Pass>();
    }
    // A name without an address fails its download; it is its own server meanwhile.
    if (reached.isEmpty())
        reached = url.host().toLower();
    const QString key = scheme + QStringLiteral("://") + reached + QLatin1Char(':')
        + QString::number(url.port(scheme == QLatin1String("https") ? 443 : 80));
    const std::shared_ptr<Server> server = shared->serverOf(key);
    Pass::Turns turns;
    auto takingServerUnderWay = server->underWay->take();
    turns.serverUnderWay = co_await takingServerUnderWay;
    if (!shared->open)
        co_return std::shared_ptr<Pass>();
    auto takingUnderWay = shared->underWay->take(key);
    turns.underWay = co_await takingUnderWay;
    if (!shared->open)
        co_return std::shared_ptr<Pass>();
    auto takingServerConnection = server->connections->take();
    turns.serverConnection = co_await takingServerConnection;
    if (!shared->open)
        co_return std::shared_ptr<Pass>();
    auto takingConnection = shared->connections->take(key);
    turns.connection = co_await takingConnection;
    if (!shared->open)
        co_return std::shared_ptr<Pass>();
    std::shared_ptr<Pass> pass(new Pass(shared, key, std::move(turns)));
    pass->watch();
    co_return pass;
}

PictureDownloadGate::Pass::Pass(std::shared_ptr<Shared> shared, QString server, Turns turns)
    : m_shared(std::move(shared))
    , m_server(std::move(server))
    , m_turns(std::move(turns))
    , m_room(std::make_shared<BodyRoom>(smallBodyBytes))
{
}

PictureDownloadGate::Pass::~Pass()
{
    if (m_aside)
        m_shared->aside.remove(this);
}

void PictureDownloadGate::Pass::watch()
{
    QObject::connect(m_room.get(), &BodyRoom::askedFor, &m_context, [this](qint64 bytes) { onAsked(bytes); });
    QObject::connect(m_room.get(), &BodyRoom::moved, &m_context, [this](qint64 bytes) {
        m_lastMovedMs = TimerService::instance().nowMs();
        m_movedInWindow += bytes;
    });
    m_lastMovedMs = TimerService::instance().nowMs();
    m_stallTimer = TimerService::instance().start(stallMs, false, [this] { checkStall(); });
    m_windowTimer = TimerService::instance().start(floorWindowMs, true, [this] { checkWindow(); });
}

void PictureDownloadGate::Pass::checkStall()
{
    const qint64 quiet = TimerService::instance().nowMs() - m_lastMovedMs;
    if (quiet < stallMs) {
        m_stallTimer = TimerService::instance().start(int(stallMs - quiet), false, [this] { checkStall(); });
        return;
    }
    goAside();
}

void PictureDownloadGate::Pass::checkWindow()
{
    if (std::exchange(m_movedInWindow, 0) * 1000 < floorBytesPerSecond * floorWindowMs) {
        goAside();
        return;
    }
    // Whatever the floor, a server can send just above it and keep its turns to its downloads'
    // time-out: past a window, a download whose server holds more than its part while another
    // server's downloads wait makes room for them.
    if (m_shared->open
        && (m_shared->connections->holdsPastItsPart(m_server) || m_shared->underWay->holdsPastItsPart(m_server)))
        goAside();
}

void PictureDownloadGate::Pass::goAside()
{
    giveConnectionUp();
    m_turns.underWay = TurnGate::Turn();
    if (m_aside || !m_shared->open)
        return;
    m_aside = true;
    std::list<Pass *> &aside = m_shared->aside;
    aside.push_back(this);
    // One withdrawn is on its way out.
    if (std::count_if(aside.begin(), aside.end(), [](const Pass *pass) { return !pass->m_room->withdrawn(); })
        <= asideAtOnce)
        return;
    // One whose download ended holds its body only until its decode; it goes by itself.
    const auto longest = std::find_if(aside.begin(), aside.end(), [](const Pass *pass) {
        return !pass->m_ended && !pass->m_room->withdrawn();
    });
    if (longest != aside.end())
        (*longest)->m_room->withdraw();
}

void PictureDownloadGate::Pass::giveConnectionUp()
{
    m_turns.connection = TurnGate::Turn();
    m_turns.serverConnection = TurnGate::Turn();
    m_stallTimer.reset();
    m_windowTimer.reset();
}

void PictureDownloadGate::Pass::downloaded()
{
    m_ended = true;
    giveConnectionUp();
}

void PictureDownloadGate::Pass::onAsked(qint64)
{
    if (m_askedLarge || !m_shared->open)
        return;
    m_askedLarge = true;
    ErrorGuard::spawn("picture download room", [pass = weak_from_this(), shared = m_shared]() -> QCoro::Task<> {
        auto taking = shared->large->take();
        TurnGate::Turn large = co_await taking;
        // The download may have ended meanwhile: the turn then goes to the next at once.
        const std::shared_ptr<Pass> holder = pass.lock();
        if (!holder || !shared->open)
            co_return;
        holder->m_large = std::move(large);
        // The download's own cap bounds it from here.
        holder->m_room->grant(std::numeric_limits<qint64>::max());
    });
}
