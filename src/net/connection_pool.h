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
class ConnectionPool : public QObject {
    Q_OBJECT
public:
    // Well within what CDNs keep an idle connection open for (a minute or more), so the server
    // rarely closes one just as it is taken again.
    static constexpr int idleMs = 15000;
    // Per server: the connections a window's pictures use at once.
    static constexpr int maxIdlePerServer = 8;

    ConnectionPool();
    // Closes the idle connections.
    ~ConnectionPool() override;

    // An idle connection to `server` (scheme, host, port and the way there, as SocketExchange
    // names them), the one used last; none when none is kept.
    std::unique_ptr<QTcpSocket> take(const QString &server);
    // Keeps `socket`, connected to `server`, for the next exchange; a pool that was closed, or
    // holds as many for the server already, closes the oldest.
    void put(const QString &server, std::unique_ptr<QTcpSocket> socket);
    // Closes the idle connections and keeps none from now on: their owner is gone.
    void close();

    int idleCount() const;

private:
    struct Idle {
        QTcpSocket *socket = nullptr;
        std::unique_ptr<TimerHandle> expiry;
    };
    // Lets `socket` go: taken from the idle ones, unwatched, closed and deleted later (it may be
    // inside one of its own signals).
    void drop(QTcpSocket *socket);
    static void discard(QTcpSocket *socket);

    QHash<QString, QList<std::shared_ptr<Idle>>> m_idle;
    bool m_closed = false;
};
