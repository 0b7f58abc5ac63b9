/*
 * Keeps idle sockets in lists by server name, in the order they came, and hands the newest fit one
 * back. put() watches a socket's signals and starts its expiry timer; each of these ends in
 * drop(), which looks the socket up by pointer. take() and close() stop the watching before a
 * socket leaves. Limits are counted by reached address and in total, not by name.
 */
#include "net/connection_pool.h"

#include "core/timer_service.h"

#include <QSslSocket>
#include <QTcpSocket>

#include <algorithm>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <cerrno>
#include <poll.h>
#endif

ConnectionPool::ConnectionPool() = default;

ConnectionPool::~ConnectionPool()
{
    close();
}

std::unique_ptr<QTcpSocket> ConnectionPool::take(const QString &server)
{
    const auto found = m_idle.find(server);
    if (found == m_idle.end())
        return nullptr;
    // The list leaves the hash while it is searched; what remains goes back below, so no empty
    // list stays behind.
    QList<std::shared_ptr<Idle>> idle = std::exchange(*found, {});
    m_idle.erase(found);
    std::unique_ptr<QTcpSocket> taken;
    while (!taken && !idle.isEmpty()) {
        // The entry goes at the end of this statement and its timer handle with it; the socket
        // lives on, because the entry holds only a plain pointer.
        QTcpSocket *socket = idle.takeLast()->socket;
        // Must come before discard(): abort() can emit disconnected(), which would call drop().
        socket->disconnect(this);
        // A close that is still on its way fails the next exchange before any answer, which then
        // goes again on a connection of its own.
        if (!peerSpoke(socket))
            taken.reset(socket);
        else
            discard(socket);
    }
    if (!idle.isEmpty())
        m_idle.insert(server, std::move(idle));
    return taken;
}

void ConnectionPool::put(const QString &server, std::unique_ptr<QTcpSocket> owned)
{
    // Ownership passes to the pool here: from now on the socket is either discarded or held by an
    // entry.
    QTcpSocket *socket = owned.release();
    if (m_closed || peerSpoke(socket)) {
        discard(socket);
        return;
    }
    const QString reached = addressOf(socket);
    // Makes room before adding: with 8 kept at this address one goes, and the new one is the
    // eighth again. Two names that lead to one address share these 8 places.
    if (idleCountAt(reached) >= maxIdlePerServer)
        dropOldest(reached);
    // Looked up only after dropOldest(), which may have erased this very list.
    QList<std::shared_ptr<Idle>> &idle = m_idle[server];
    auto entry = std::make_shared<Idle>();
    entry->socket = socket;
    // The number only grows, so the smallest one kept marks the oldest connection, whatever list
    // it is in.
    entry->keptAs = ++m_kept;
    entry->reached = reached;
    // Anything from an idle connection (its close, an error, bytes nobody asked for) ends it.
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { drop(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { drop(socket); });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] { drop(socket); });
    entry->expiry = TimerService::instance().start(idleMs, false, [this, socket] { drop(socket); });
    idle.append(std::move(entry));
    // `idle` is not used from here: dropping may move the hash's entries.
    while (idleCount() > maxIdle)
        dropOldest();
}

void ConnectionPool::close()
{
    m_closed = true;
    // The hash is emptied before the first abort(), so nothing that runs during the loop finds a
    // socket that is being let go. A second close() finds nothing to do.
    const auto idle = std::exchange(m_idle, {});
    for (const QList<std::shared_ptr<Idle>> &entries : idle) {
        for (const std::shared_ptr<Idle> &entry : entries) {
            entry->socket->disconnect(this);
            discard(entry->socket);
        }
    }
}

int ConnectionPool::idleCount() const
{
    int count = 0;
    for (const QList<std::shared_ptr<Idle>> &entries : m_idle)
        count += int(entries.size());
    return count;
}

void ConnectionPool::drop(QTcpSocket *socket)
{
    // The callbacks know only their socket, so every list may be searched. A socket that is no
    // longer kept is left alone.
    for (auto it = m_idle.begin(); it != m_idle.end(); ++it) {
        const auto at = std::find_if(it->begin(), it->end(), [socket](const auto &entry) { return entry->socket == socket; });
        if (at == it->end())
            continue;
        // The entry, and its timer, go after this returns: this may run inside that timer.
        const std::shared_ptr<Idle> entry = *at;
        it->erase(at);
        // Erasing ends the iterator's validity, which is harmless only because the function
        // returns before the loop advances.
        if (it->isEmpty())
            m_idle.erase(it);
        socket->disconnect(this);
        discard(socket);
        return;
    }
}

void ConnectionPool::dropOldest(const QString &reached)
{
    QTcpSocket *oldest = nullptr;
    quint64 keptAs = 0;
    for (const QList<std::shared_ptr<Idle>> &entries : std::as_const(m_idle)) {
        for (const std::shared_ptr<Idle> &entry : entries) {
            // Of connections numbered 3, 5 and 9 the one with 3 is chosen; an empty address lets
            // all of them compete.
            if ((reached.isEmpty() || entry->reached == reached) && (!oldest || entry->keptAs < keptAs)) {
                oldest = entry->socket;
                keptAs = entry->keptAs;
            }
        }
    }
    // Dropped only after the loops, since drop() changes the hash they walk through.
    if (oldest)
        drop(oldest);
}

int ConnectionPool::idleCountAt(const QString &reached) const
{
    int count = 0;
    for (const QList<std::shared_ptr<Idle>> &entries : m_idle)
        count += int(std::count_if(entries.begin(), entries.end(), [&reached](const auto &entry) { return entry->reached == reached; }));
    return count;
}

QString ConnectionPool::addressOf(const QTcpSocket *socket)
{
    QHostAddress address = socket->peerAddress();
    bool isIpv4 = false;
    // Both spellings of an IPv4 address must give the same text, or one server would get two
    // limits.
    if (const quint32 ipv4 = address.toIPv4Address(&isIpv4); isIpv4)
        address = QHostAddress(ipv4);
    const bool tls = qobject_cast<const QSslSocket *>(socket) != nullptr;
    return (tls ? QStringLiteral("https://") : QStringLiteral("http://")) + address.toString() + QLatin1Char(':')
        + QString::number(socket->peerPort());
}

bool ConnectionPool::peerSpoke(const QTcpSocket *socket)
{
    // What Qt has already read is no longer visible to the system's poll, so its buffers are
    // checked first.
    if (socket->state() != QAbstractSocket::ConnectedState || socket->bytesAvailable() > 0)
        return true;
    // Over TLS, what came and is not decrypted yet.
    if (const auto *ssl = qobject_cast<const QSslSocket *>(socket); ssl && ssl->encryptedBytesAvailable() > 0)
        return true;
    const qintptr descriptor = socket->socketDescriptor();
    if (descriptor == -1)
        return true;
    // Bytes, the server's close and an error all make a connection readable; one fit for the next
    // request has nothing to read.
#ifdef Q_OS_WIN
    WSAPOLLFD watched{SOCKET(descriptor), POLLRDNORM, 0};
    // The zero timeout makes this a look without waiting. An error gives a negative result and
    // also counts as unfit.
    return WSAPoll(&watched, 1, 0) != 0;
#else
    pollfd watched{int(descriptor), POLLIN, 0};
    int ready = 0;
    // A signal can interrupt the call; without the retry its -1 would cost a good connection.
    do
        ready = ::poll(&watched, 1, 0);
    while (ready < 0 && errno == EINTR);
    // 0 means nothing to read. 1 (bytes, a close or an error) and -1 (the poll failed) both rule
    // the connection out.
    return ready != 0;
#endif
}

void ConnectionPool::discard(QTcpSocket *socket)
{
    // abort() closes at once, without waiting for unsent bytes as disconnectFromHost() does.
    socket->abort();
    socket->deleteLater();
}

#include "moc_connection_pool.cpp"
