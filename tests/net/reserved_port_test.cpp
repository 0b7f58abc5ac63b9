#include "support/reserved_port.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

// The port a test keeps for a peer that is missing or comes later: a connection to it is refused,
// and no server gets it while it is held, not even one that asks for that very port. It lies
// below the ports the system hands out itself, so neither a server that asks for any free port
// nor an outgoing connection takes it once it is given up for its peer.
TEST(ReservedPort, isRefusedAndTakenByNoServerWhileHeld_andLiesBelowThePortsTheSystemHandsOut)
{
    ReservedPort reserved;
    const int port = reserved.port();
    ASSERT_GT(port, 0);
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (range.open(QIODevice::ReadOnly))
        EXPECT_LT(port, range.readAll().simplified().split(' ').value(0).toInt());

    QTcpServer other;
    EXPECT_FALSE(other.listen(QHostAddress::LocalHost, quint16(port)));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, quint16(port));
    EXPECT_FALSE(client.waitForConnected(10000));
    EXPECT_EQ(client.error(), QAbstractSocket::ConnectionRefusedError);

    EXPECT_EQ(reserved.release(), port);
    EXPECT_TRUE(other.listen(QHostAddress::LocalHost, quint16(port))) << other.errorString().toStdString();
}
