/*
 * Plays a fixed script to its clients. accept() files a Connection for the socket in m_open;
 * read() waits for the request's head, then for the body it announces, and sends the scripted
 * piece that belongs to each. pump(), first called from read(), writes the filler and the tail,
 * and is called again by the sockets' written signals or, for a dripping script, by the timer. The
 * handlers look their socket up in m_open on each call, since its entry may have moved or gone.
 */
#include "raw_answer_peer.h"

#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// What waits in a socket's buffer at most: enough to keep loopback busy, little to hold.
constexpr qint64 aheadBytes = 1 << 20;
// What a dripping answer lets out per tick.
constexpr qint64 dripBytes = 1;

// What waits to leave: over TLS the bytes move on to the encrypted side at once.
qint64 queued(QTcpSocket *socket)
{
    const auto *ssl = qobject_cast<QSslSocket *>(socket);
    return socket->bytesToWrite() + (ssl ? ssl->encryptedBytesToWrite() : 0);
}

// Cuts the connection once every byte is with the kernel, so that the client gets all of them and
// then a bare close: an abort drops what the socket still holds, and sends no close_notify.
void cutOnceSent(QTcpSocket *socket)
{
    if (socket->state() != QAbstractSocket::ConnectedState)
        return;
    socket->flush();
    if (queued(socket) > 0) {
        // The socket is the timer's context, so the wait ends with the socket if that is deleted
        // first.
        QTimer::singleShot(1, socket, [socket] { cutOnceSent(socket); });
        return;
    }
    socket->abort();
}

} // namespace

RawAnswerPeer::RawAnswerPeer(Script script)
    : m_script(std::move(script))
{
    if (m_script.drip) {
        m_drip = new QTimer(this);
        m_drip->setInterval(1);
        connect(m_drip, &QTimer::timeout, this, [this] {
            // Walks a copy of the keys and looks each up again, so no iterator into m_open is held
            // across a pump.
            for (QTcpSocket *socket : m_open.keys()) {
                if (auto it = m_open.find(socket); it != m_open.end())
                    pump(*it);
            }
        });
    }
}

RawAnswerPeer::~RawAnswerPeer()
{
    for (QTcpSocket *socket : m_open.keys()) {
        // Disconnected first, so that abort() does not call back into a peer that is being
        // destroyed.
        socket->disconnect(this);
        socket->abort();
        delete socket;
    }
    // A relayed client is the parent of its upstream socket, which is deleted with it.
    for (QTcpSocket *socket : std::as_const(m_relayed)) {
        socket->disconnect(this);
        socket->abort();
        delete socket;
    }
}

bool RawAnswerPeer::listen()
{
    m_server = new QTcpServer(this);
    connect(m_server, &QTcpServer::newConnection, this, &RawAnswerPeer::accept);
    return m_server->listen(QHostAddress::LocalHost);
}

bool RawAnswerPeer::listenTls(const QSslCertificate &certificate, const QSslKey &key)
{
    auto *server = new QSslServer(this);
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setLocalCertificate(certificate);
    ssl.setPrivateKey(key);
    ssl.setPeerVerifyMode(QSslSocket::VerifyNone);
    server->setSslConfiguration(ssl);
    // QSslServer queues a socket once its handshake is done, which is what this signal tells;
    // newConnection may come before that.
    connect(server, &QTcpServer::pendingConnectionAvailable, this, &RawAnswerPeer::accept);
    m_server = server;
    m_tls = true;
    if (!m_server->listen(QHostAddress::LocalHost))
        return false;
    if (m_script.tlsEnd != TlsEnd::closeNotifyKeptOpen)
        return true;
    m_front = new QTcpServer(this);
    connect(m_front, &QTcpServer::newConnection, this, &RawAnswerPeer::relay);
    return m_front->listen(QHostAddress::LocalHost);
}

quint16 RawAnswerPeer::port() const
{
    // With a relay in front its port is the one to give out, or clients would go past it. Both
    // servers are null before a listen, so one must come first.
    return m_front ? m_front->serverPort() : m_server->serverPort();
}

void RawAnswerPeer::relay()
{
    while (QTcpSocket *client = m_front->nextPendingConnection()) {
        m_relayed.append(client);
        auto *upstream = new QTcpSocket(client);
        connect(client, &QTcpSocket::readyRead, upstream, [client, upstream] { upstream->write(client->readAll()); });
        // Passes on what the client sent before the upstream connection stood.
        connect(upstream, &QTcpSocket::connected, client, [client, upstream] { upstream->write(client->readAll()); });
        connect(upstream, &QTcpSocket::readyRead, client, [client, upstream] { client->write(upstream->readAll()); });
        // The server's close is not passed on; the client's ends both.
        connect(client, &QTcpSocket::disconnected, this, [this, client] {
            QMetaObject::invokeMethod(this, [this, client] {
                if (m_relayed.removeOne(client))
                    client->deleteLater();
            }, Qt::QueuedConnection);
        });
        upstream->connectToHost(QHostAddress::LocalHost, m_server->serverPort());
    }
}

QString RawAnswerPeer::url(const QString &pathAndQuery) const
{
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(port())
        .arg(pathAndQuery);
}

void RawAnswerPeer::accept()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        ++m_connections;
        m_open.insert(socket, Connection{socket});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            if (auto it = m_open.find(socket); it != m_open.end())
                read(*it);
        });
        const auto pumpOn = [this, socket] {
            if (auto it = m_open.find(socket); it != m_open.end() && !m_script.drip)
                pump(*it);
        };
        connect(socket, &QTcpSocket::bytesWritten, this, pumpOn);
        // Over TLS the plain side empties at once, so room in the encrypted buffer shows only
        // through this signal.
        if (auto *ssl = qobject_cast<QSslSocket *>(socket))
            connect(ssl, &QSslSocket::encryptedBytesWritten, this, pumpOn);
        // Dropped on a later turn: the signal may come from inside a write of this peer.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            QMetaObject::invokeMethod(this, [this, socket] {
                if (m_open.remove(socket))
                    socket->deleteLater();
            }, Qt::QueuedConnection);
        });
        if (m_drip && !m_drip->isActive())
            m_drip->start();
    }
}

void RawAnswerPeer::read(Connection &connection)
{
    const QByteArray bytes = connection.socket->readAll();
    // Bytes that come after the announced body are read and dropped.
    if (connection.bodyIn)
        return;
    if (connection.answered) {
        // The body is only counted: what is read of it is let go.
        connection.bodyLeft -= bytes.size();
    } else {
        connection.head += bytes;
        const qsizetype headEnd = connection.head.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        connection.answered = true;
        qint64 length = 0;
        for (const QByteArray &line : connection.head.left(headEnd).split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        // Part of the body may have come with the head. With 120 bytes read, the blank line found
        // at 96 and a length of 50, 20 body bytes are in and 30 are left.
        connection.bodyLeft = length - (connection.head.size() - headEnd - 4);
        connection.head.truncate(headEnd + 4);
        m_heads += connection.head;
        connection.head = QByteArray();
        m_written += m_script.answer.size();
        connection.socket->write(m_script.answer);
    }
    // Below zero when the client sent more than it announced, which counts as complete too.
    if (connection.bodyLeft > 0)
        return;
    connection.bodyIn = true;
    m_written += m_script.afterBody.size();
    connection.socket->write(m_script.afterBody);
    pump(connection);
}

void RawAnswerPeer::pump(Connection &connection)
{
    QTcpSocket *socket = connection.socket;
    if (!connection.bodyIn || connection.ended || socket->state() != QAbstractSocket::ConnectedState)
        return;
    // Only filler counts towards the limit. With no filler or a limit of 0 the tail follows at
    // once.
    const qint64 room = m_script.limit - connection.sent;
    if (!m_script.fill.isEmpty() && room > 0) {
        if (m_script.drip) {
            // Picks up where the last tick stopped: with a filler of 2 bytes and 3 sent, the next
            // is the one at index 1.
            const qint64 at = connection.sent % m_script.fill.size();
            socket->write(m_script.fill.mid(at, qMin(dripBytes, room)));
            connection.sent += qMin(dripBytes, room);
            m_written += qMin(dripBytes, room);
            return;
        }
        while (queued(socket) < aheadBytes && connection.sent < m_script.limit) {
            // The last piece is cut to fit: a filler of 4 bytes and a limit of 10 go out as 4, 4
            // and 2.
            const qint64 piece = qMin<qint64>(m_script.fill.size(), m_script.limit - connection.sent);
            socket->write(m_script.fill.constData(), piece);
            connection.sent += piece;
            m_written += piece;
        }
        // The buffer is full; the next written signal carries on from here.
        if (connection.sent < m_script.limit)
            return;
    }
    // Set before the write, so that a pump entered again from the socket's signals cannot send the
    // tail twice.
    connection.ended = true;
    m_written += m_script.tail.size();
    socket->write(m_script.tail);
    if (m_script.close)
        close(connection);
}

void RawAnswerPeer::close(Connection &connection)
{
    QTcpSocket *socket = connection.socket;
    if (socket->state() != QAbstractSocket::ConnectedState)
        return;
    // disconnectFromHost() sends what is still buffered before it closes, and over TLS ends with
    // close_notify.
    if (!m_tls || m_script.tlsEnd != TlsEnd::bare) {
        socket->disconnectFromHost();
        return;
    }
    // From a later turn: a TLS socket is not to be flushed or aborted inside its own signals.
    QMetaObject::invokeMethod(socket, [socket] { cutOnceSent(socket); }, Qt::QueuedConnection);
}
