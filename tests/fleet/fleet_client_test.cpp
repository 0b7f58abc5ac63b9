/*
 * Drives a FleetClient against a local server whose answers each test scripts, so that the
 * handshake, waiting calls and the ways a link ends can be checked one by one. A test sets
 * onHello, connects the client and then waits, because sockets and tasks move on only while the
 * event loop runs. The outcome is read from the client's signals and from the error code a later
 * call throws. The last test needs no server and covers the settings taken from the environment.
 */
#include "core/json.h"
#include "fleet/fleet_client.h"
#include "fleet/fleet_error.h"
#include "fleet/fleet_host.h"
#include "fleet/frame_codec.h"
#include "fleet_error_code.h"
#include "support/test_support.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QUuid>

#include <gtest/gtest.h>

using TestSupport::runTask;
using TestSupport::waitUntil;

namespace {

// A host that accepts connections and then does what the test says.
struct ScriptedHost {
    QLocalServer server;
    // Borrowed pointers: Qt makes each pending socket a child of the server, which deletes them
    // with itself.
    std::vector<QLocalSocket *> peers;
    // Runs on every readyRead, not just the first, so a test with a second step swaps in the next
    // script from inside the current one. While it is empty, incoming bytes are read and dropped.
    std::function<void(QLocalSocket *)> onHello;

    ScriptedHost()
    {
        // A random name keeps test runs side by side from meeting on one socket.
        server.listen(QStringLiteral("pixvane-test-") + QUuid::createUuid().toString(QUuid::Id128));
        QObject::connect(&server, &QLocalServer::newConnection, [this] {
            QLocalSocket *peer = server.nextPendingConnection();
            peers.push_back(peer);
            QObject::connect(peer, &QLocalSocket::readyRead, [this, peer] {
                // The bytes are thrown away unparsed, so a script reacts to the arrival of data
                // and not to what the hello says.
                peer->readAll();
                if (onHello)
                    onHello(peer);
            });
        });
    }
    FleetClient::Settings settings() const { return {server.fullServerName(), "token"}; }
};

} // namespace

TEST(FleetClient, hostThatNeverAnswers_failsTheClientAfterTheHandshakeTime)
{
    ScriptedHost host;
    FleetClient client(60, host.settings());
    QSignalSpy failed(&client, &FleetClient::failed);
    // No onHello is set, so the connection succeeds but nothing is ever written back. Only the
    // handshake time, cut to 300 here, can end the wait.
    client.connectToHost(300);
    ASSERT_TRUE(waitUntil([&] { return failed.count() == 1; }));
    EXPECT_TRUE(failed.at(0).at(0).toString().contains(QStringLiteral("did not answer")));
    // After the failure a call has to throw; queued for a welcome that cannot come, it would hang
    // the test.
    EXPECT_EQ(fleetErrorCodeOf([&] { runTask(client.call(QStringLiteral("window_fleet/control"), QStringLiteral("getAllSubWindowIds"), nullptr)); }),
              QStringLiteral("no_host"));
    TestSupport::drainEvents();
}

TEST(FleetClient, refusal_failsTheClient_andNoHostAtAll_too)
{
    ScriptedHost host;
    // Hanging up in place of a welcome is what the client reports as a refusal.
    host.onHello = [](QLocalSocket *peer) { peer->disconnectFromServer(); };
    FleetClient refused(60, host.settings());
    QSignalSpy refusedFailed(&refused, &FleetClient::failed);
    refused.connectToHost();
    ASSERT_TRUE(waitUntil([&] { return refusedFailed.count() == 1; }));
    EXPECT_TRUE(refusedFailed.at(0).at(0).toString().contains(QStringLiteral("refused")));

    // Nothing listens at this path, so the connection itself fails and the message differs from a
    // refusal's.
    FleetClient nowhere(60, {QStringLiteral("/nonexistent/pixvane-fleet"), "token"});
    QSignalSpy nowhereFailed(&nowhere, &FleetClient::failed);
    nowhere.connectToHost();
    ASSERT_TRUE(waitUntil([&] { return nowhereFailed.count() == 1; }));
    EXPECT_TRUE(nowhereFailed.at(0).at(0).toString().contains(QStringLiteral("cannot reach the host")));
}

TEST(FleetClient, callsMadeBeforeTheWelcome_waitForIt_andFailOnceTheHostIsLost)
{
    ScriptedHost host;
    FleetClient client(60, host.settings());
    QSignalSpy lost(&client, &FleetClient::hostLost);
    std::vector<Json> seen;
    host.onHello = [&](QLocalSocket *peer) {
        peer->write(FrameCodec::encode(Json{{"kind", "welcome"}}));
        // The welcome releases the waiting call, and its arrival is the next readyRead, answered
        // by this script. The assignment destroys the closure that is running, so it has to stay
        // the last statement.
        host.onHello = [&, peer](QLocalSocket *) {
            // Answer the one call, then go away like a main window that closes.
            peer->write(FrameCodec::encode(Json{{"kind", "reply"}, {"id", 1}, {"result", {10, 60}}}));
            peer->flush();
            peer->disconnectFromServer();
        };
    };
    // Made before connectToHost, so the call cannot be sent yet and has to survive until the
    // welcome.
    auto pending = client.call(QStringLiteral("window_fleet/control"), QStringLiteral("getAllSubWindowIds"), nullptr);
    client.connectToHost();
    EXPECT_EQ(runTask(std::move(pending)), Json::array({10, 60}));
    // The link dropped after a welcome, so the signal is hostLost, not failed.
    ASSERT_TRUE(waitUntil([&] { return lost.count() == 1; }));
    EXPECT_FALSE(client.isConnected());
    EXPECT_EQ(fleetErrorCodeOf([&] { runTask(client.call(QStringLiteral("window_fleet/control"), QStringLiteral("show"), 60)); }),
              QStringLiteral("no_host"));
}

// A window that ends (its process quitting after a close) closes its link itself: the host is
// still there, so nothing says it was lost, and the host sees the link go.
TEST(FleetClient, leavingTheHost_isNoLostHost)
{
    ScriptedHost host;
    FleetClient client(60, host.settings());
    QSignalSpy connected(&client, &FleetClient::connected);
    QSignalSpy lost(&client, &FleetClient::hostLost);
    QSignalSpy failed(&client, &FleetClient::failed);
    host.onHello = [&](QLocalSocket *peer) {
        peer->write(FrameCodec::encode(Json{{"kind", "welcome"}}));
        host.onHello = nullptr;
    };
    client.connectToHost();
    ASSERT_TRUE(waitUntil([&] { return connected.count() == 1; }));
    ASSERT_EQ(host.peers.size(), 1u);
    QLocalSocket *peer = host.peers.front();

    client.leave();
    ASSERT_TRUE(waitUntil([&] { return peer->state() == QLocalSocket::UnconnectedState; }));
    // Gives a late signal the chance to arrive before the counts below are read as zero.
    TestSupport::drainEvents();
    EXPECT_EQ(lost.count(), 0);
    EXPECT_EQ(failed.count(), 0);
    EXPECT_FALSE(client.isConnected());
    EXPECT_EQ(fleetErrorCodeOf([&] { runTask(client.call(QStringLiteral("window_fleet/control"), QStringLiteral("show"), 60)); }),
              QStringLiteral("no_host"));
}

TEST(FleetClient, takeFromEnvironment_removesTheTokenFromThisProcess)
{
    qputenv("PIXVANE_FLEET_SERVER", "/tmp/pixvane-fleet-x");
    qputenv("PIXVANE_FLEET_TOKEN", "secret");
    const auto settings = FleetClient::takeFromEnvironment();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->serverName, QStringLiteral("/tmp/pixvane-fleet-x"));
    EXPECT_EQ(settings->token, QByteArray("secret"));
    EXPECT_FALSE(qEnvironmentVariableIsSet("PIXVANE_FLEET_TOKEN"));
    EXPECT_FALSE(qEnvironmentVariableIsSet("PIXVANE_FLEET_SERVER"));
    // Both variables are gone after the first take, so a second one finds no settings. Child
    // processes inherit the environment, and a token left there would pass on to them.
    EXPECT_FALSE(FleetClient::takeFromEnvironment());
}
