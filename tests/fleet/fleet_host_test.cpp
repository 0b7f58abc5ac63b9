/*
 * Runs a real FleetHost with real child processes, the test process taking the part of window 0,
 * and checks how windows are started, reached, refused and ended. MainWindow joins an endpoint to
 * the host's in-process transport; a call to another id goes through the host to a helper process,
 * which answers with what it saw. runTask carries a call to its answer, while waitUntil is for
 * what comes in its own time, such as signals and process ends. Where a well-behaved window would
 * not do, tests use raw sockets or call handleRequest themselves.
 */
#include "fleet/fleet_endpoint.h"
#include "fleet/fleet_error.h"
#include "fleet/fleet_host.h"
#include "fleet/frame_codec.h"
#include "fleet/window_controller_main_impl.h"
#include "fleet_error_code.h"
#include "process_state.h"
#include "support/descriptor_flood.h"
#include "support/log_capture.h"
#include "support/test_support.h"

#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <unistd.h>

using TestSupport::runTask;
using TestSupport::waitUntil;

namespace {

// The test process plays the main window: a real host, its in-process link, a recording handler.
struct MainWindow {
    // Held by pointer so that a test can end the host with reset() while the rest of the main
    // window lives on.
    std::unique_ptr<FleetHost> host = std::make_unique<FleetHost>();
    std::shared_ptr<FleetEndpoint> endpoint = FleetEndpoint::create(0);
    std::vector<std::pair<MethodCall, int>> received;

    MainWindow()
    {
        // Set before any window is opened, since this is the program the host starts for each of
        // them.
        host->setProgram(TestSupport::helperPath(QStringLiteral("fleet_child_helper")));
        EXPECT_TRUE(host->listen());
        endpoint->setTransport(host->localTransport());
        // The handler keeps a pointer to this object, so a MainWindow must stay where it was
        // built.
        endpoint->setMethodHandler([this](MethodCall call, int from) -> QCoro::Task<Json> {
            received.push_back({call, from});
            co_return Json("main got it");
        });
    }

    // The text reaches the helper as its last argument and picks its behaviour: "silent" and
    // "abrupt_close" are special, while "{}" gives an ordinary window. A failed start comes out of
    // runTask as a FleetError.
    std::shared_ptr<WindowController> open(int id, const QString &text = QStringLiteral("{}"))
    {
        return runTask(endpoint->createWindow(id, text));
    }

    Json call(int target, const char *method, Json arguments = nullptr)
    {
        return runTask(endpoint->invokeMethod(target, QString::fromLatin1(method), std::move(arguments)));
    }
};


} // namespace

TEST(FleetHost, createWindow_startsAChildThatSaysHello_andListsIt)
{
    MainWindow main;
    QSignalSpy started(main.host.get(), &FleetHost::windowStarted);
    auto controller = main.open(60);
    EXPECT_EQ(controller->windowId(), 60);
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(runTask(main.endpoint->getAllSubWindowIds()), QList<int>{60});
    EXPECT_GT(main.host->processIdOf(60), 0);
}

TEST(FleetHost, callsBetweenWindows_carryTheCallersIdStampedByTheHost)
{
    MainWindow main;
    main.open(60);
    main.open(10);

    const Json fromMain = main.call(60, "echo", Json{{"windowId", 60}});
    // Comparing the dumped text checks the order of the keys as well as their values. The 0 is the
    // main window's own id.
    EXPECT_EQ(fromMain.dump(), R"({"from":0,"method":"echo","arguments":{"windowId":60}})");

    // Window 60 claims to be 99 inside its payload; the receiver still learns the truth.
    const Json toMain = main.call(60, "call_window",
                                  Json{{"target", 0}, {"method", "disable_main_control"}, {"arguments", {{"fromWindowId", 99}}}});
    EXPECT_EQ(toMain, "main got it");
    ASSERT_EQ(main.received.size(), 1u);
    EXPECT_EQ(main.received[0].first.method, QStringLiteral("disable_main_control"));
    EXPECT_EQ(main.received[0].second, 60);
    // The claimed 99 is still in the payload, untouched; only the caller's id, reported separately
    // as 60, can be relied on.
    EXPECT_EQ(main.received[0].first.arguments.dump(), R"({"fromWindowId":99})");

    // Window 60 calls window 10, so the echo comes from 10 and names 60 as its caller, not the
    // main window that set it off.
    const Json between = main.call(60, "call_window", Json{{"target", 10}, {"method", "echo"}, {"arguments", 5}});
    EXPECT_EQ(between.dump(), R"({"from":60,"method":"echo","arguments":5})");
}

TEST(FleetHost, secondCreateOfAnOpenId_focusesIt_andStartsNoSecondProcess)
{
    MainWindow main;
    QSignalSpy started(main.host.get(), &FleetHost::windowStarted);
    main.open(70);
    const qint64 pid = main.host->processIdOf(70);
    EXPECT_EQ(main.open(70)->windowId(), 70);
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(main.host->processIdOf(70), pid);
    // The helper lists just "focus", so the second create sent that one operation to the open
    // window. It is asked repeatedly because the focus may arrive after the create has been
    // answered.
    EXPECT_TRUE(waitUntil([&] { return main.call(70, "applied_ops") == Json::array({"focus"}); }));
}

TEST(FleetHost, operationsForAWindowStillStarting_waitAndArriveInOrder)
{
    MainWindow main;
    // QCoro tasks start running when they are called, so this and the operations below are all
    // issued before the first runTask lets the event loop turn. The child cannot have said hello
    // by then.
    auto created = main.endpoint->createWindow(60, QStringLiteral("{}"));
    WindowControllerMainImpl controller(main.endpoint, 60);
    auto title = controller.setTitle(QStringLiteral("Pixvane"));
    auto show = controller.show();
    auto focus = controller.focus();
    auto echo = main.endpoint->invokeMethod(60, QStringLiteral("echo"), 1);
    EXPECT_EQ(runTask(std::move(created))->windowId(), 60);
    runTask(std::move(title));
    runTask(std::move(show));
    runTask(std::move(focus));
    EXPECT_EQ(runTask(std::move(echo))["from"], 0);
    // The list is written by the child as it carries the operations out, so it proves the order of
    // arrival. The echo is missing from it because it is a method call and not a window operation.
    EXPECT_EQ(main.call(60, "applied_ops"), Json::array({"setTitle", "show", "focus"}));
}

// The main window hands its tool windows what it chose at start through their environment only.
TEST(FleetHost, childEnvironmentEntries_reachEachChildStartedAfterThem_andLeaveThisProcessAlone)
{
    MainWindow main;
    // The test process may have this variable set itself. Window 60 then inherits it, so the
    // expected value below is read here and not assumed to be empty.
    const QByteArray ownPort = qgetenv("PIXVANE_EVENT_PORT");
    // Starts out empty, not as a copy of this process's environment, so only the entries below are
    // handed over.
    QProcessEnvironment entries;
    entries.insert(QStringLiteral("PIXVANE_EVENT_PORT"), QStringLiteral("47113"));
    entries.insert(QStringLiteral("PIXVANE_EVENT_SECRET"), QStringLiteral("run-secret"));
    // An entry cannot replace the host's own: the child still finds the host and is let in.
    entries.insert(QStringLiteral("PIXVANE_FLEET_TOKEN"), QStringLiteral("forged"));
    // Opened before the entries are added and window 70 after them, so the two show that entries
    // apply only to later starts.
    main.open(60);
    main.host->addChildEnvironment(entries);
    main.open(70);

    const Json names = Json::array({"PIXVANE_EVENT_PORT", "PIXVANE_EVENT_SECRET"});
    EXPECT_EQ(main.call(70, "environment", names),
              (Json{{"PIXVANE_EVENT_PORT", "47113"}, {"PIXVANE_EVENT_SECRET", "run-secret"}}));
    // Window 60 still has the inherited port, and the helper's empty text for the secret means
    // that it was never set there.
    EXPECT_EQ(main.call(60, "environment", names),
              (Json{{"PIXVANE_EVENT_PORT", ownPort.toStdString()}, {"PIXVANE_EVENT_SECRET", ""}}));
    EXPECT_EQ(qgetenv("PIXVANE_EVENT_PORT"), ownPort);
    EXPECT_FALSE(qEnvironmentVariableIsSet("PIXVANE_EVENT_SECRET"));
}

TEST(FleetHost, connectionsWithoutTheRightHello_areRefused)
{
    MainWindow main;
    main.open(60);
    // Created after window 60 has connected, so a count of zero at the end means that none of the
    // sockets below was let in.
    QSignalSpy connected(main.host.get(), &FleetHost::windowConnected);
    const std::string token = main.host->token().toStdString();
    struct Case {
        const char *name;
        Json first;
    };
    // Each case breaks a different condition. The wrong token has the right length, so its content
    // must be compared; the longer one begins with the whole right token, so a comparison that
    // stops at the shorter length would let it in. The last two hellos carry the right token and
    // fail on the window id alone.
    const std::vector<Case> cases{
        {"no token", Json{{"kind", "hello"}, {"windowId", 60}}},
        {"wrong token", Json{{"kind", "hello"}, {"windowId", 60}, {"token", std::string(token.size(), 'a')}}},
        {"token of another length", Json{{"kind", "hello"}, {"windowId", 60}, {"token", token + "0"}}},
        {"right token, window not started here", Json{{"kind", "hello"}, {"windowId", 20}, {"token", token}}},
        {"right token, window already connected", Json{{"kind", "hello"}, {"windowId", 60}, {"token", token}}},
        {"call before hello",
         Json{{"kind", "call"}, {"id", 1}, {"channel", "window_fleet/control"}, {"method", "getAllSubWindowIds"}}},
    };
    for (const Case &c : cases) {
        QLocalSocket socket;
        socket.connectToServer(main.host->serverName());
        ASSERT_TRUE(waitUntil([&] { return socket.state() == QLocalSocket::ConnectedState; })) << c.name;
        socket.write(FrameCodec::encode(c.first));
        EXPECT_TRUE(waitUntil([&] { return socket.state() == QLocalSocket::UnconnectedState; })) << c.name;
        // The host hangs up without a word, so a refused peer is not told which condition failed.
        EXPECT_TRUE(socket.readAll().isEmpty()) << c.name;
    }
    EXPECT_EQ(connected.count(), 0);
    // The refused hello that claimed id 60 must not have pushed out the real window 60.
    EXPECT_EQ(main.host->openWindowIds(), QList<int>{60});
}

TEST(FleetHost, silentConnection_isClosedAfterTheHelloDeadline)
{
    MainWindow main;
    QLocalSocket socket;
    socket.connectToServer(main.host->serverName());
    ASSERT_TRUE(waitUntil([&] { return socket.state() == QLocalSocket::ConnectedState; }));
    // The deadline is the host's own and is not shortened here, hence the long limit on the wait.
    EXPECT_TRUE(waitUntil([&] { return socket.state() == QLocalSocket::UnconnectedState; }, 30000));
}

TEST(FleetHost, windowThatCloses_leavesTheList_andCallsToItFail)
{
    MainWindow main;
    auto controller = main.open(60);
    // Read while the window is still listed, since the process is checked after the window has
    // left the list.
    const qint64 pid = main.host->processIdOf(60);
    QSignalSpy gone(main.host.get(), &FleetHost::windowGone);
    runTask(controller->close());
    ASSERT_TRUE(waitUntil([&] { return gone.count() == 1; }));
    // Waited for separately, because the host can report the window gone before its process has
    // fully ended.
    EXPECT_TRUE(waitUntil([&] { return processEnded(pid); }));
    EXPECT_TRUE(runTask(main.endpoint->getAllSubWindowIds()).isEmpty());
    EXPECT_EQ(fleetErrorCodeOf([&] { main.call(60, "echo"); }), QStringLiteral("no_window"));
}

TEST(FleetHost, windowThatEndsBeforeAnsweringItsClose_isClosedForTheCaller)
{
    MainWindow main;
    // This helper ends its process inside close(), so the link drops with the close call still
    // unanswered.
    auto controller = main.open(60, QStringLiteral("abrupt_close"));
    QSignalSpy gone(main.host.get(), &FleetHost::windowGone);
    // Must return normally, since a thrown FleetError would fail the test. The window is gone,
    // which is what the caller asked for, so the lost answer does not count as an error.
    runTask(controller->close());
    EXPECT_TRUE(waitUntil([&] { return gone.count() == 1; }));
    EXPECT_EQ(fleetErrorCodeOf([&] { main.call(60, "echo"); }), QStringLiteral("no_window"));
}

TEST(FleetHost, childrenQuit_whenTheHostGoes)
{
    MainWindow main;
    main.open(60);
    main.open(10);
    const qint64 first = main.host->processIdOf(60);
    const qint64 second = main.host->processIdOf(10);
    // Ends the links to both children. The helper quits on hostLost, and the process ids were read
    // above because there is no host left to ask.
    main.host.reset();
    EXPECT_TRUE(waitUntil([&] { return processEnded(first) && processEnded(second); }));
}

TEST(FleetHost, childThatNeverSaysHello_failsTheCreate_andIsEnded)
{
    MainWindow main;
    main.host->setStartTimeout(400);
    QSignalSpy started(main.host.get(), &FleetHost::windowStarted);
    // The silent helper runs its event loop without ever connecting, so only the start timeout,
    // cut to 400 above, can end the create.
    EXPECT_EQ(fleetErrorCodeOf([&] { main.open(60, QStringLiteral("silent")); }), QStringLiteral("start_failed"));
    // windowStarted reports the process and not the hello, so it is emitted once even though the
    // create fails. Its second argument is the process id.
    ASSERT_EQ(started.count(), 1);
    const qint64 pid = started.at(0).at(1).toLongLong();
    // Both must happen: the process is ended and its id leaves the list.
    EXPECT_TRUE(waitUntil([&] { return processEnded(pid) && main.host->openWindowIds().isEmpty(); }));
}

TEST(FleetHost, programThatCannotStart_failsTheCreate)
{
    MainWindow main;
    // Replaces the helper path set by the constructor, so the start itself fails and there is no
    // hello to wait for.
    main.host->setProgram(QStringLiteral("/nonexistent/pixvane"));
    EXPECT_EQ(fleetErrorCodeOf([&] { main.open(60); }), QStringLiteral("start_failed"));
    EXPECT_TRUE(main.host->openWindowIds().isEmpty());
}

TEST(FleetHost, badRequests_areErrorAnswers)
{
    MainWindow main;
    struct Case {
        const char *name;
        const char *channel;
        const char *method;
        Json arguments;
        const char *code;
    };
    // Nothing here opens a window, so 30 stands for a closed one. "60" sent as text is a bad
    // argument and not a missing window. The last case shows that a window cannot pass off a call
    // named onEvent as an event from the host.
    const std::vector<Case> cases{
        {"create the main window", "window_fleet/control", "createWindow", Json{{"windowId", 0}, {"arguments", ""}}, "bad_arguments"},
        {"create without text", "window_fleet/control", "createWindow", Json{{"windowId", 60}}, "bad_arguments"},
        {"operation on no window", "window_fleet/control", "show", Json("60"), "bad_arguments"},
        {"operation on a closed window", "window_fleet/control", "focus", Json(30), "no_window"},
        {"call without target", "window_fleet/channel", "echo", Json{{"arguments", 1}}, "bad_arguments"},
        {"call to a closed window", "window_fleet/channel", "echo", Json{{"targetWindowId", 30}, {"arguments", 1}}, "no_window"},
        {"forged window event", "window_fleet/channel", "onEvent", Json{{"targetWindowId", 0}, {"arguments", 1}}, "bad_arguments"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(fleetErrorCodeOf([&] {
                      // Called directly with 60 as the caller, so the checks run without starting
                      // a child process.
                      runTask(main.host->handleRequest(60, QString::fromLatin1(c.channel), QString::fromLatin1(c.method), c.arguments));
                  }),
                  QString::fromLatin1(c.code))
            << c.name;
    }
}

TEST(FleetHost, listensOnASocketOnlyItsUserCanReach_andRemovesItWhenItGoes)
{
    MainWindow main;
    const QString path = main.host->serverName();
    const QFileInfo socket(path);
    ASSERT_TRUE(socket.exists()) << path.toStdString();
    // Only the group and other bits are masked in, and none of them may be set; the owner's bits
    // are left out of the check.
    EXPECT_EQ(socket.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
    main.host.reset();
    // Asks the file system again, because the QFileInfo above may have cached its answer.
    EXPECT_FALSE(QFileInfo::exists(path));
}

// Another local user holding many connections to the event port can use up the main window's
// descriptors; accept() then fails while a tool window's link waits. The host must outlive that.
TEST(FleetHost, afterAcceptFailsForWantOfDescriptors_theHostStillOpensWindows)
{
    MainWindow main;
    LogCapture log;
    // Declared outside the block so that the connection outlives the flood and is still waiting
    // when the host accepts again.
    int waiting = -1;
    {
        DescriptorFlood flood(1);
        // The client end and the host share this process and so its descriptors. Connecting has to
        // get one, while the host's accept() must then find none, which the two assertions below
        // secure.
        waiting = connectLocalSocket(main.host->serverName());
        ASSERT_GE(waiting, 0);
        ASSERT_TRUE(flood.exhausted());
        // The log shows that accept() really failed; without this wait the flood could end before
        // the host had tried.
        EXPECT_TRUE(waitUntil([&] { return log.contains(QStringLiteral("cannot accept a connection")); }, 30000));
    }
    // Starting a window needs a new connection from its process, so this succeeds only if the host
    // went back to accepting after the failure.
    EXPECT_EQ(main.open(60)->windowId(), 60);
    EXPECT_EQ(main.call(60, "echo", 1)["from"], 0);
    EXPECT_TRUE(log.contains(QStringLiteral("accepts connections again")));
    ::close(waiting);
}
