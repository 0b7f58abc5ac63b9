#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QTcpSocket;
class TimerHandle;

// Connections kept open between the exchanges of one owner (a window's picture downloads), so the
// next request to the same server goes out at once, without a new connection and TLS handshake.
// SocketExchange puts a connection here only after a whole answer that its framing ended (a
// length, chunks) and whose server keeps the connection, with nothing left to read or write; it
// waits idle here for at most idleMs and goes as soon as its server closes it or sends anything
// unasked. One connection carries one exchange at a time (no pipelining).
//
// Whatever a server sends after a whole answer would be read as the answer to the next request on
// the connection: a kept connection whose server said anything since, or closed its side, is
// neither kept nor taken back. The socket's own signals tell of it only on a later turn of the
// loop, which may come after the next request took the connection, so put() and take() also ask
// the system whether the connection has anything to read (as browsers and curl do before they
// use a connection again).
class ConnectionPool : public QObject {
    Q_OBJECT
public:
    // Well within what CDNs keep an idle connection open for (a minute or more), so the server
    // rarely closes one just as it is taken again.
    static constexpr int idleMs = 15000;
    // Per server: the connections a window's pictures use at once. A server is the address a
    // connection reached (scheme, IP address, port), whatever names led there: a host under many
    // names, or an address written in several ways, is one server.
    static constexpr int maxIdlePerServer = 8;
    // In all: a window's pictures come from a server or two. Beyond that kept connections only
    // hold descriptors, of which a process may have as few as 256 (macOS).
    static constexpr int maxIdle = 2 * maxIdlePerServer;

    ConnectionPool();
    // Closes the idle connections.
    ~ConnectionPool() override;

    // An idle connection to `server` (scheme, host, port and the way there, as SocketExchange
    // names them), the one used last; none when none is kept. Only a connection made for the same
    // name is taken: a TLS session is the name's, and a server may tell its names apart by it.
    std::unique_ptr<QTcpSocket> take(const QString &server);
    // Keeps `socket`, connected to `server`, for the next exchange, unless its server said
    // anything since its last answer or the pool was closed; past maxIdlePerServer for the
    // address it reached, or maxIdle in all, the one kept longest closes.
    void put(const QString &server, std::unique_ptr<QTcpSocket> socket);
    // Closes the idle connections and keeps none from now on: their owner is gone.
    void close();

    int idleCount() const;

private:
    struct Idle {
        QTcpSocket *socket = nullptr;
        std::unique_ptr<TimerHandle> expiry;
        quint64 keptAs = 0; // the order in which the connections were kept
        QString reached;    // the server's address, as addressOf() gives it
    };
    // Lets `socket` go: taken from the idle ones, unwatched, closed and deleted later (it may be
    // inside one of its own signals).
    void drop(QTcpSocket *socket);
    // Lets the connection kept longest go, of those that reached `reached` (empty: of all).
    void dropOldest(const QString &reached = {});
    // Kept connections that reached `reached`.
    int idleCountAt(const QString &reached) const;
    // The address `socket` reached: its scheme, IP address (an IPv4 one written as IPv6 taken as
    // IPv4) and port; through a proxy, the proxy's.
    static QString addressOf(const QTcpSocket *socket);
    static void discard(QTcpSocket *socket);
    // The connection is closed, or its server sent something that has not been read: in the
    // socket, or still with the system.
    static bool peerSpoke(const QTcpSocket *socket);

    QHash<QString, QList<std::shared_ptr<Idle>>> m_idle;
    quint64 m_kept = 0;
    bool m_closed = false;
};
