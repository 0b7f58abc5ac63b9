#include "ps_simulator.h"
#include "slow_greeting_relay.h"
#include "support/descriptor_flood.h"
#include "support/log_capture.h"
#include "support/reserved_port.h"
#include "support/test_support.h"

#include "photoshop/grpc_channel.h"
#include "photoshop/grpc_server.h"
#include "photoshop/jsx_client.h"
#include "photoshop/ps_event.h"
#include "photoshop/ps_event_service.h"

#include <grpcpp/channel.h>

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <future>
#include <thread>

#include <sys/socket.h>
#include <unistd.h>

using TestSupport::runTask;

namespace {

const QString loopback = QStringLiteral("127.0.0.1");

bool answersFocus(int port)
{
    PsEvent client(NewGrpcChannel(loopback, port), "secret");
    const auto reply = runTask(client.onEvent(QStringLiteral("focus")));
    return reply && reply->msg == QStringLiteral("success");
}

// The answer of `task`, with the test going on the moment it is in, as a window's coroutine does
// (runTask pauses between its looks, which gives gRPC's threads time to finish first).
bool answerAtOnce(QCoro::Task<bool> task)
{
    std::optional<bool> answer;
    auto waiter = [](QCoro::Task<bool> call, std::optional<bool> &out) -> QCoro::Task<> {
        out = co_await call;
    }(std::move(task), answer);
    while (!answer)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return *answer;
}

// Bare connections that say nothing, as a flood from another local user would be.
struct SilentConnections {
    std::vector<int> descriptors;
    std::vector<bool> ended;

    SilentConnections(int port, int count)
    {
        for (int i = 0; i < count; ++i)
            descriptors.push_back(connectTcp(port));
        ended.assign(descriptors.size(), false);
    }
    ~SilentConnections()
    {
        for (int descriptor : descriptors)
            ::close(descriptor);
    }
    bool allConnected() const { return std::ranges::none_of(descriptors, [](int d) { return d < 0; }); }
    // How many the server has closed so far; what it sent before is read and dropped.
    int endedByServer()
    {
        for (size_t i = 0; i < descriptors.size(); ++i) {
            char chunk[256];
            while (!ended[i]) {
                const ssize_t got = ::recv(descriptors[i], chunk, sizeof chunk, MSG_DONTWAIT);
                if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                    break;
                ended[i] = got <= 0;
            }
        }
        return int(std::ranges::count(ended, true));
    }
};

} // namespace

TEST(GrpcLink, scriptTextReachesThePluginUnchanged)
{
    PsSimulator sim({});
    ASSERT_TRUE(sim.start(0));
    JsxClient client(NewGrpcChannel(loopback, sim.port()));

    const QStringList scripts = {
        QStringLiteral("alert(\"a \\\"quoted\\\" prompt\");"),
        QStringLiteral("var p = 'it''s \\\\server\\share\\n';\r\nvar q = \"line\nbreak\";\n"),
        QStringLiteral("var prompt = \"山水画, 水墨 \u2028 😀 </script> */ ${output_folder}\";"),
        QString(),
    };
    for (const QString &script : scripts)
        EXPECT_TRUE(runTask(client.docommand(script)));
    EXPECT_EQ(sim.scripts(), scripts);
}

TEST(GrpcLink, docommandWithoutPluginAnswersFalse)
{
    const ReservedPort nobody;
    JsxClient client(NewGrpcChannel(loopback, nobody.port()));
    EXPECT_FALSE(runTask(client.docommand(QStringLiteral("jsCode"))));
    // A second try fails the same way, without an exception.
    EXPECT_FALSE(runTask(client.docommand(QStringLiteral("jsCode"))));
}

TEST(GrpcLink, onEventWithoutMainWindowAnswersNothing)
{
    const ReservedPort nobody;
    PsEvent client(NewGrpcChannel(loopback, nobody.port()), "secret");
    EXPECT_FALSE(runTask(client.onEvent(QStringLiteral("getQiniuDomain"))).has_value());
}

// A tool window makes its event client during its start-up steps, while the channel may still be
// in the making on the warm-up thread: only the first request waits for the channel.
TEST(GrpcLink, eventClientWaitsForAChannelInTheMakingOnlyAtItsFirstRequest)
{
    std::promise<std::shared_ptr<grpc::Channel>> building;
    auto channel = std::make_shared<GrpcChannel>(building.get_future().share(), loopback + QStringLiteral(":0"));
    std::atomic<bool> made{false};
    bool clientWaited = false;
    const ReservedPort nobody;
    std::thread warmUp([&] {
        for (int i = 0; i < 200 && !made; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        clientWaited = !made;
        building.set_value(NewGrpcChannel(loopback, nobody.port())->channel());
    });
    PsEvent client(channel, "secret");
    made = true;
    warmUp.join();
    EXPECT_FALSE(clientWaited);
    EXPECT_FALSE(runTask(client.onEvent(QStringLiteral("focus"))).has_value());
}

// gRPC's own back-off grows to minutes while a peer is missing; the plug-in must be found about a
// second after Photoshop has started, however long it was missing.
TEST(GrpcLink, clientFindsAPeerThatAppearsLater)
{
    // Held while the peer is missing: on a busy machine a port merely found free is another
    // connection's or server's by the time the peer comes.
    ReservedPort reserved;
    const int port = reserved.port();
    JsxClient client(NewGrpcChannel(loopback, port));
    QElapsedTimer missing;
    missing.start();
    while (missing.elapsed() < 5000) {
        EXPECT_FALSE(runTask(client.docommand(QStringLiteral("jsCode"))));
        QThread::msleep(150);
    }

    PsSimulator sim({});
    reserved.release();
    ASSERT_TRUE(sim.start(port));
    QElapsedTimer present;
    present.start();
    bool reached = false;
    while (!reached && present.elapsed() < 2500)
        reached = runTask(client.docommand(QStringLiteral("jsCode")));
    EXPECT_TRUE(reached) << "not reached " << present.elapsed() << " ms after the peer appeared";
}

// The callback API's calls of every channel and server of a process are finished on threads that
// gRPC shares among them. A plug-in and its clients that come and go (Photoshop restarted, a
// window's channel made again) end in every order, their last call finished on whichever thread
// gRPC chose: none of it may take the process down.
TEST(GrpcLink, pluginsAndClientsStartedAndEndedManyTimes_leaveTheProcessRunning)
{
    enum class Ending { clientAfterItsAnswer, clientWhileItsCallIsUnderWay, pluginFirst };
    constexpr int rounds = 60;
    PsSimulator::Options small;
    small.scene = SimScene::single({64, 64}, {8, 8, 32, 32});
    for (int round = 0; round < rounds; ++round) {
        for (const Ending ending :
             {Ending::clientAfterItsAnswer, Ending::clientWhileItsCallIsUnderWay, Ending::pluginFirst}) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", ending " << int(ending));
            auto plugin = std::make_unique<PsSimulator>(small);
            ASSERT_TRUE(plugin->start(0));
            auto client = std::make_unique<JsxClient>(NewGrpcChannel(loopback, plugin->port()));
            switch (ending) {
            case Ending::clientAfterItsAnswer:
                EXPECT_TRUE(answerAtOnce(client->docommand(QStringLiteral("jsCode"))));
                client.reset();
                plugin.reset();
                break;
            case Ending::clientWhileItsCallIsUnderWay: {
                QCoro::Task<bool> calling = client->docommand(QStringLiteral("jsCode"));
                client.reset();
                plugin.reset();
                // Answered or not, as the plug-in's end fell; the call ends either way.
                answerAtOnce(std::move(calling));
                break;
            }
            case Ending::pluginFirst:
                EXPECT_TRUE(answerAtOnce(client->docommand(QStringLiteral("jsCode"))));
                plugin.reset();
                EXPECT_FALSE(answerAtOnce(client->docommand(QStringLiteral("jsCode"))));
                client.reset();
                break;
            }
        }
    }
}

// On a busy machine the peer's side of a new connection can stay quiet for a good part of a
// second. The script and the window's request still get through, instead of failing as if the
// peer were not there.
TEST(GrpcLink, peerSlowToGreetANewConnectionIsStillReached)
{
    constexpr int greetingDelayMs = 500;
    PsSimulator sim({});
    ASSERT_TRUE(sim.start(0));
    SlowGreetingRelay slowPlugin(sim.port(), greetingDelayMs);
    ASSERT_GT(slowPlugin.port(), 0);
    JsxClient jsx(NewGrpcChannel(loopback, slowPlugin.port()));
    EXPECT_TRUE(runTask(jsx.docommand(QStringLiteral("jsCode"))));
    EXPECT_EQ(sim.scripts(), QStringList{QStringLiteral("jsCode")});

    auto service = std::make_shared<PsEventService>(0, "secret", nullptr);
    GrpcServer server;
    ASSERT_TRUE(server.start({service}, loopback, 0));
    SlowGreetingRelay slowMainWindow(server.port(), greetingDelayMs);
    ASSERT_GT(slowMainWindow.port(), 0);
    EXPECT_TRUE(answersFocus(slowMainWindow.port()));
}

TEST(GrpcServer, secondServerOnTheSamePortFailsVisibly)
{
    auto first = std::make_shared<PsEventService>(0, "secret", nullptr);
    GrpcServer a;
    ASSERT_TRUE(a.start({first}, loopback, 0));
    EXPECT_GT(a.port(), 0);
    EXPECT_TRUE(a.error().isEmpty());

    auto second = std::make_shared<PsEventService>(0, "secret", nullptr);
    GrpcServer b;
    EXPECT_FALSE(b.start({second}, loopback, a.port()));
    EXPECT_FALSE(b.isListening());
    EXPECT_TRUE(b.error().contains(QString::number(a.port()))) << b.error().toStdString();
    EXPECT_TRUE(b.addressInUse());

    // The first server still answers.
    PsEvent client(NewGrpcChannel(loopback, a.port()), "secret");
    const auto reply = runTask(client.onEvent(QStringLiteral("focus")));
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->msg, QStringLiteral("success"));
}

// A window names the channels it will open before its start-up; the channels built ahead are
// handed out once, connect at once when asked to, and work like any other.
TEST(GrpcLink, channelsBuiltAheadAreHandedOutOnceAndWork)
{
    auto service = std::make_shared<PsEventService>(0, "secret", nullptr);
    GrpcServer server;
    ASSERT_TRUE(server.start({service}, loopback, 0));
    const ReservedPort idle;
    const int idlePort = idle.port();
    const std::jthread warmUp = WarmUpGrpc({{loopback, server.port(), true}, {loopback, idlePort, false}});

    const std::shared_ptr<GrpcChannel> warm = NewGrpcChannel(loopback, server.port());
    // Connected without any call having been made.
    const bool ready = TestSupport::waitUntil(
        [&] { return warm->channel()->GetState(false) == GRPC_CHANNEL_READY; }, 5000);
    EXPECT_TRUE(ready);
    // Not connected: it was only built.
    EXPECT_EQ(NewGrpcChannel(loopback, idlePort)->channel()->GetState(false), GRPC_CHANNEL_IDLE);

    // The next channel to the same peer is a new one, and both carry calls.
    const std::shared_ptr<GrpcChannel> fresh = NewGrpcChannel(loopback, server.port());
    EXPECT_NE(fresh->channel(), warm->channel());
    for (const auto &channel : {warm, fresh}) {
        PsEvent client(channel, "secret");
        const auto reply = runTask(client.onEvent(QStringLiteral("focus")));
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(reply->msg, QStringLiteral("success"));
    }
}

// The event port is open to every local user. Connections past the limit are closed as they
// come, so a flood cannot take the descriptors the main window needs, and the service answers
// again once the flood is gone.
TEST(GrpcServer, holdsNoMoreConnectionsThanItsLimit_andAnswersOnceTheFloodIsGone)
{
    auto service = std::make_shared<PsEventService>(0, "secret", nullptr);
    GrpcServer server;
    ASSERT_TRUE(server.start({service}, loopback, 0, GrpcServerLimits{.maxConnections = 4}));
    ASSERT_TRUE(answersFocus(server.port()));

    const int before = openDescriptorCount();
    constexpr int flood = 40;
    LogCapture log;
    {
        SilentConnections connections(server.port(), flood);
        ASSERT_TRUE(connections.allConnected());
        EXPECT_TRUE(TestSupport::waitUntil([&] { return connections.endedByServer() >= flood - 4; }, 30000))
            << connections.endedByServer() << " closed";
        // Each connection held: the client's, and the pair the server relays it through to gRPC.
        EXPECT_LE(openDescriptorCount() - before - flood, 4 * 3);
    }
    // gRPC notices the closed connections on its own threads, a moment later.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return answersFocus(server.port()); }, 30000));
    {
        SilentConnections again(server.port(), flood);
        ASSERT_TRUE(again.allConnected());
        EXPECT_TRUE(TestSupport::waitUntil([&] { return again.endedByServer() >= flood - 4; }, 30000));
    }
    // One line for a client that fills the server again and again, not one each time.
    EXPECT_EQ(log.count(QStringLiteral("holds 4 connections")), 1);
}

// The server's limits on what calls under way may hold leave room for a request of the most gRPC
// takes, from several connections one after another.
TEST(GrpcServer, answersRequestsOfTheMostGrpcTakes)
{
    auto service = std::make_shared<PsEventService>(0, "secret", nullptr);
    GrpcServer server;
    ASSERT_TRUE(server.start({service}, loopback, 0));
    // The request's own fields take a few bytes of the 4 MB.
    const QString data(4 * 1024 * 1024 - 64, QLatin1Char('d'));
    for (int i = 0; i < 3; ++i) {
        PsEvent client(NewGrpcChannel(loopback, server.port()), "secret");
        const auto reply = runTask(client.onEvent(QStringLiteral("focus"), data), 20000);
        ASSERT_TRUE(reply.has_value()) << "request " << i;
        EXPECT_EQ(reply->msg, QStringLiteral("success"));
    }
    EXPECT_TRUE(answersFocus(server.port()));
}

// Connections within the limit that stay silent give their place back.
TEST(GrpcServer, silentConnection_isClosedOnceIdle)
{
    auto service = std::make_shared<PsEventService>(0, "secret", nullptr);
    GrpcServer server;
    ASSERT_TRUE(server.start({service}, loopback, 0, GrpcServerLimits{.idleMs = 300}));
    SilentConnections connection(server.port(), 1);
    ASSERT_TRUE(connection.allConnected());
    EXPECT_TRUE(TestSupport::waitUntil([&] { return connection.endedByServer() == 1; }, 30000));
}

// gRPC 1.51's own listener gives its port up for good when accept() fails once.
TEST(GrpcServer, afterAcceptFailsForWantOfDescriptors_stillTakesNewConnections)
{
    auto service = std::make_shared<PsEventService>(0, "secret", nullptr);
    GrpcServer server;
    ASSERT_TRUE(server.start({service}, loopback, 0));
    LogCapture log;
    int waiting = -1;
    {
        DescriptorFlood flood(1);
        waiting = connectTcp(server.port());
        ASSERT_GE(waiting, 0);
        ASSERT_TRUE(flood.exhausted());
        EXPECT_TRUE(TestSupport::waitUntil([&] { return log.contains(QStringLiteral("cannot accept a connection")); }, 30000));
    }
    ::close(waiting);
    EXPECT_TRUE(answersFocus(server.port()));
}

// Connections are taken while the UI thread is busy: a client that connects then (a tool window
// starting beside a main window in a heavy step) gets its answer once the UI thread is free,
// instead of a failed connection.
TEST(GrpcServer, connectionsAreTakenWhileTheUiThreadIsBusy)
{
    auto service = std::make_shared<PsEventService>(0, "secret", nullptr);
    GrpcServer server;
    ASSERT_TRUE(server.start({service}, loopback, 0));
    PsEvent client(NewGrpcChannel(loopback, server.port()), "secret");
    auto asked = client.onEvent(QStringLiteral("focus"));
    QThread::msleep(1000);
    const auto reply = runTask(std::move(asked));
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->msg, QStringLiteral("success"));
}
