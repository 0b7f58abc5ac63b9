// The connections a window's pictures keep between downloads: which are taken back for the next
// request, and how many are kept in all.
#include "net/connection_pool.h"
#include "support/test_support.h"
#include "support/virtual_timer_service.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using TestSupport::waitUntil;

namespace {

class ConnectionPoolTest : public testing::Test {
protected:
    void SetUp() override
    {
        clock.install();
        ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    }

    // A connection to the listener, as a finished exchange hands it to the pool, and the server's
    // end of it.
    struct Connection {
        std::unique_ptr<QTcpSocket> client;
        QTcpSocket *server = nullptr;
    };
    Connection connect() { return connect(listener); }
    Connection connect(QTcpServer &to, const QHostAddress &address = QHostAddress(QHostAddress::LocalHost))
    {
        Connection made{std::make_unique<QTcpSocket>()};
        made.client->connectToHost(address, to.serverPort());
        waitUntil([&] {
            if (!made.server)
                made.server = to.nextPendingConnection();
            return made.server && made.client->state() == QAbstractSocket::ConnectedState;
        });
        return made;
    }
    // The server's end saw its connection closed by the pool.
    static bool closedByPool(QTcpSocket *server)
    {
        return waitUntil([server] { return server->state() == QAbstractSocket::UnconnectedState; });
    }

    VirtualTimerService clock;
    QTcpServer listener;
};

// A connection goes back to the next request only while its server has said nothing since the
// last answer: bytes or a close that came meanwhile are seen even before the socket's own signal
// (the request that takes the connection may run first), whether they came before the connection
// was kept or while it waited. One refused is closed.
TEST_F(ConnectionPoolTest, aConnectionIsTakenBackOnlyWhileItsServerSaidNothing)
{
    enum class Says { nothing, bytes, close };
    const struct {
        const char *why;
        Says says;
        bool beforeKept;
    } cases[] = {
        {"a silent server", Says::nothing, false},
        {"a stray answer before the connection was kept", Says::bytes, true},
        {"a stray answer while it was kept", Says::bytes, false},
        {"a close before the connection was kept", Says::close, true},
        {"a close while it was kept", Says::close, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        ConnectionPool pool;
        Connection connection = connect();
        ASSERT_TRUE(connection.server);
        QTcpSocket *client = connection.client.get();
        // No turn of the loop from here to the take: the socket has not read what came.
        const auto speak = [&] {
            if (c.says == Says::bytes) {
                connection.server->write("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nwrong");
                connection.server->flush();
            } else if (c.says == Says::close) {
                connection.server->disconnectFromHost();
            }
        };
        if (c.beforeKept)
            speak();
        pool.put(QStringLiteral("http://cdn:80"), std::move(connection.client));
        if (!c.beforeKept)
            speak();
        std::unique_ptr<QTcpSocket> taken = pool.take(QStringLiteral("http://cdn:80"));
        if (c.says == Says::nothing) {
            EXPECT_EQ(taken.get(), client);
            continue;
        }
        EXPECT_FALSE(taken);
        EXPECT_EQ(pool.idleCount(), 0);
        if (c.says == Says::bytes) {
            EXPECT_TRUE(closedByPool(connection.server));
        }
    }
}

// Kept connections across many servers stay within the pool's total, which lets the oldest go
// first: a window that met a thousand servers does not hold their connections open.
TEST_F(ConnectionPoolTest, keptConnectionsAcrossServersStayWithinTheTotal_theOldestClosedFirst)
{
    ConnectionPool pool;
    constexpr int over = 3;
    // A server is the address reached: each of these listens on a port of its own.
    std::vector<std::unique_ptr<QTcpServer>> listeners;
    std::vector<QTcpSocket *> servers;
    for (int i = 0; i < ConnectionPool::maxIdle + over + 1; ++i) {
        listeners.push_back(std::make_unique<QTcpServer>());
        ASSERT_TRUE(listeners.back()->listen(QHostAddress::LocalHost));
    }
    for (int i = 0; i < ConnectionPool::maxIdle + over; ++i) {
        Connection connection = connect(*listeners[size_t(i)]);
        ASSERT_TRUE(connection.server);
        servers.push_back(connection.server);
        pool.put(QStringLiteral("http://cdn%1:80").arg(i), std::move(connection.client));
        EXPECT_LE(pool.idleCount(), ConnectionPool::maxIdle);
    }
    for (int i = 0; i < over; ++i)
        EXPECT_TRUE(closedByPool(servers[size_t(i)])) << i;
    TestSupport::drainEvents();
    for (size_t i = over; i < servers.size(); ++i)
        EXPECT_EQ(servers[i]->state(), QAbstractSocket::ConnectedState) << i;
    EXPECT_FALSE(pool.take(QStringLiteral("http://cdn0:80")));

    // One taken and kept again is the newest: the next to go is the one kept after it.
    const QString oldest = QStringLiteral("http://cdn%1:80").arg(over);
    std::unique_ptr<QTcpSocket> reused = pool.take(oldest);
    ASSERT_TRUE(reused);
    pool.put(oldest, std::move(reused));
    pool.put(QStringLiteral("http://another:80"), std::move(connect(*listeners.back()).client));
    EXPECT_EQ(pool.idleCount(), ConnectionPool::maxIdle);
    EXPECT_TRUE(closedByPool(servers[size_t(over + 1)]));
    EXPECT_EQ(servers[size_t(over)]->state(), QAbstractSocket::ConnectedState);
}

// Connections that reached one address are one server's, whatever names they were made for, and
// however the address was written: at most maxIdlePerServer of them are kept, the oldest closed
// first. Each is taken back only for the name it was made for.
TEST_F(ConnectionPoolTest, connectionsToOneAddressUnderManyNamesShareOneServersBound)
{
    ConnectionPool pool;
    const QStringList names{QStringLiteral("http://one.test:80"), QStringLiteral("http://two.test:80"),
                            QStringLiteral("http://three.test:80")};
    constexpr int over = 2;
    std::vector<QTcpSocket *> servers;
    for (int i = 0; i < ConnectionPool::maxIdlePerServer + over; ++i) {
        // Some by the IPv4 address written as IPv6.
        Connection connection =
            i % 4 == 3 ? connect(listener, QHostAddress(QStringLiteral("::ffff:127.0.0.1"))) : connect();
        ASSERT_TRUE(connection.server);
        servers.push_back(connection.server);
        pool.put(names[i % names.size()], std::move(connection.client));
    }
    EXPECT_EQ(pool.idleCount(), ConnectionPool::maxIdlePerServer);
    for (int i = 0; i < over; ++i)
        EXPECT_TRUE(closedByPool(servers[size_t(i)])) << i;
    TestSupport::drainEvents();
    for (size_t i = over; i < servers.size(); ++i)
        EXPECT_EQ(servers[i]->state(), QAbstractSocket::ConnectedState) << i;

    // Another port is another server.
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost));
    pool.put(names[0], std::move(connect(other).client));
    EXPECT_EQ(pool.idleCount(), ConnectionPool::maxIdlePerServer + 1);

    EXPECT_FALSE(pool.take(QStringLiteral("http://four.test:80")));
    std::unique_ptr<QTcpSocket> taken = pool.take(names[1]);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->peerPort(), listener.serverPort());
}

} // namespace
