/*
 * Drives window controllers, window handles and the endpoint against a recording transport and
 * compares the requests they send. A controller or endpoint call becomes one request with a
 * channel, a method and JSON arguments, and the scripted answer comes back as the task's result or
 * error. Arguments are compared as dumped text, so key order and number form are part of what is
 * checked. Each fixture has its own endpoint and transport, and nothing process-wide is set.
 */
#include "fleet/fleet_endpoint.h"
#include "fleet/fleet_error.h"
#include "fleet/fleet_window_handle.h"
#include "fleet/window_controller.h"
#include "fleet/window_controller_main_impl.h"
#include "recording_transport.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using TestSupport::runTask;

namespace {

struct Fixture {
    std::shared_ptr<RecordingTransport> transport;
    std::shared_ptr<FleetEndpoint> endpoint = FleetEndpoint::create(0);

    // With no answer given, the transport answers null, which is enough for operations whose
    // result is not looked at.
    explicit Fixture(RecordingTransport::Answer answer = {})
        : transport(std::make_shared<RecordingTransport>(std::move(answer)))
    {
        endpoint->setTransport(transport);
    }
};

} // namespace

TEST(WindowController, eachOperation_sendsItsMethodAndArgumentsOnTheControlChannel)
{
    struct Case {
        std::function<QCoro::Task<>(WindowController &)> run;
        const char *method;
        const char *arguments;
    };
    // Operations that need only the window send the bare id, 60; those with a value send an object
    // that starts with windowId. Sizes stay floating point even when whole, so 726 is written
    // 726.0. The frame is built from two corners, (0, 0) and (350, 672), and sent as left, top,
    // width and height.
    const std::vector<Case> cases{
        {[](WindowController &c) { return c.show(); }, "show", "60"},
        {[](WindowController &c) { return c.focus(); }, "focus", "60"},
        {[](WindowController &c) { return c.close(); }, "close", "60"},
        {[](WindowController &c) { return c.minimize(); }, "minimize", "60"},
        {[](WindowController &c) { return c.maximize(); }, "maximize", "60"},
        {[](WindowController &c) { return c.center(); }, "center", "60"},
        {[](WindowController &c) { return c.setAsFrameless(); }, "setAsFrameless", "60"},
        {[](WindowController &c) { return c.startDragging(); }, "startDragging", "60"},
        {[](WindowController &c) { return c.setAlwaysOnTop(true); }, "setAlwaysOnTop",
         R"({"windowId":60,"isAlwaysOnTop":true})"},
        {[](WindowController &c) { return c.showTitleBar(false); }, "showTitleBar", R"({"windowId":60,"show":false})"},
        {[](WindowController &c) { return c.setTitle(QStringLiteral("Pixvane")); }, "setTitle",
         R"({"windowId":60,"title":"Pixvane"})"},
        {[](WindowController &c) { return c.setMinimumSize(QSizeF(726, 491)); }, "setMinimumSize",
         R"({"windowId":60,"width":726.0,"height":491.0})"},
        {[](WindowController &c) { return c.setMaximumSize(QSizeF(871.2, 589.2)); }, "setMaximumSize",
         R"({"windowId":60,"width":871.2,"height":589.2})"},
        {[](WindowController &c) { return c.setFrame(QRectF(QPointF(0, 0), QPointF(350, 672))); }, "setFrame",
         R"({"windowId":60,"left":0.0,"top":0.0,"width":350.0,"height":672.0})"},
    };
    for (const Case &c : cases) {
        // A new fixture for each case, so that exactly one recorded call is expected and index 0
        // is this case's.
        Fixture f;
        WindowControllerMainImpl controller(f.endpoint, 60);
        runTask(c.run(controller));
        ASSERT_EQ(f.transport->calls.size(), 1u) << c.method;
        EXPECT_EQ(f.transport->calls[0].channel, QStringLiteral("window_fleet/control"));
        EXPECT_EQ(f.transport->calls[0].method, QString::fromLatin1(c.method));
        EXPECT_EQ(f.transport->calls[0].arguments.dump(), c.arguments) << c.method;
    }
}

// What page logic holds of its window sends the window's operation without waiting for it.
TEST(WindowController, aPageLogicsHandle_sendsFocusCloseAndMinimize)
{
    // These operations return nothing to wait on, unlike the controller's tasks.
    const std::vector<std::pair<const char *, std::function<void(IWindowHandle &)>>> cases{
        {"focus", [](IWindowHandle &h) { h.focus(); }},
        {"close", [](IWindowHandle &h) { h.close(); }},
        {"minimize", [](IWindowHandle &h) { h.minimize(); }},
    };
    for (const auto &[method, operate] : cases) {
        Fixture f;
        FleetWindowHandle handle(std::make_shared<WindowControllerMainImpl>(f.endpoint, 60));
        operate(handle);
        // The request may still be queued when operate returns, so the event loop runs before the
        // calls are counted.
        TestSupport::drainEvents();
        ASSERT_EQ(f.transport->calls.size(), 1u) << method;
        EXPECT_EQ(f.transport->calls[0].method, QString::fromLatin1(method));
        EXPECT_EQ(f.transport->calls[0].arguments.dump(), "60") << method;
    }
}

TEST(WindowController, startResizing_sendsTheEdgeAndTheSidesItMoves_andAnswersTheHost)
{
    struct Case {
        SubWindowResizeEdge edge;
        const char *arguments;
    };
    // A corner sets the flags of both sides it touches and a plain edge sets one: bottomRight
    // gives bottom and right, left gives left alone. The edge's name is sent alongside the flags.
    const std::vector<Case> cases{
        {SubWindowResizeEdge::bottomRight,
         R"({"windowId":60,"resizeEdge":"bottomRight","top":false,"bottom":true,"right":true,"left":false})"},
        {SubWindowResizeEdge::topLeft,
         R"({"windowId":60,"resizeEdge":"topLeft","top":true,"bottom":false,"right":false,"left":true})"},
        {SubWindowResizeEdge::left,
         R"({"windowId":60,"resizeEdge":"left","top":false,"bottom":false,"right":false,"left":true})"},
    };
    for (const Case &c : cases) {
        Fixture f([](const RecordingTransport::Call &) { return Json(true); });
        WindowControllerMainImpl controller(f.endpoint, 60);
        EXPECT_TRUE(runTask(controller.startResizing(c.edge)));
        EXPECT_EQ(f.transport->calls.at(0).arguments.dump(), c.arguments);
    }
    // A null answer must read as false, not as an error. The temporary controller below lives
    // until the end of its full expression, so it outlasts the task that runTask completes.
    Fixture silent([](const RecordingTransport::Call &) { return Json(); });
    EXPECT_FALSE(runTask(WindowControllerMainImpl(silent.endpoint, 60).startResizing(SubWindowResizeEdge::top)));
}

TEST(WindowController, hostErrorAnswer_reachesTheCallerUnchanged)
{
    // The controller must neither swallow the host's error nor wrap it: code and message are both
    // compared below.
    Fixture f([](const RecordingTransport::Call &) -> Json {
        throw FleetError(QStringLiteral("no_window"), QStringLiteral("window 60 is not open"));
    });
    WindowControllerMainImpl controller(f.endpoint, 60);
    try {
        runTask(controller.show());
        // FAIL records the failure and returns from the test; it does not throw, so the handler
        // below cannot hide it.
        FAIL() << "no error";
    } catch (const FleetError &error) {
        EXPECT_EQ(error.code(), QStringLiteral("no_window"));
        EXPECT_EQ(error.message(), QStringLiteral("window 60 is not open"));
    }
}

TEST(WindowController, createWindow_sendsIdAndText_andMakesAControllerForTheAnsweredId)
{
    // Echoes the requested id, as a host does that opened the window under the id it was asked
    // for.
    Fixture f([](const RecordingTransport::Call &call) { return call.arguments["windowId"]; });
    auto controller = runTask(f.endpoint->createWindow(60, QStringLiteral(R"({"windowName":"CROP_IMG","args":null})")));
    EXPECT_EQ(controller->windowId(), 60);
    EXPECT_EQ(f.transport->calls.at(0).method, QStringLiteral("createWindow"));
    EXPECT_EQ(f.transport->calls.at(0).arguments.dump(),
              R"({"windowId":60,"arguments":"{\"windowName\":\"CROP_IMG\",\"args\":null}"})");

    // A null answer holds no window id to make a controller for, so the creation has to fail
    // rather than return a controller for the requested 60.
    Fixture nothing([](const RecordingTransport::Call &) { return Json(); });
    EXPECT_THROW(runTask(nothing.endpoint->createWindow(60, QString())), FleetError);
}

// Anything other than a list of ids, be it null, a text or an error, is read as no open windows. A
// caller therefore cannot tell a failing host from one with no windows.
TEST(WindowController, openWindowList_isEmptyWhenTheHostCannotTell)
{
    struct Case {
        const char *name;
        std::function<Json()> answer;
        QList<int> ids;
    };
    // The text "10,60" looks like a list but must not be taken apart; only a JSON array counts.
    const std::vector<Case> cases{
        {"list", [] { return Json::array({10, 60}); }, {10, 60}},
        {"null", [] { return Json(); }, {}},
        {"not a list", [] { return Json("10,60"); }, {}},
        {"error", []() -> Json { throw FleetError(QStringLiteral("failed"), QStringLiteral("x")); }, {}},
    };
    for (const Case &c : cases) {
        // The answer refers to the loop's case, which outlives this fixture, and it is asked again
        // for each of the three queries below.
        Fixture f([&](const RecordingTransport::Call &) { return c.answer(); });
        EXPECT_EQ(runTask(f.endpoint->getAllSubWindowIds()), c.ids) << c.name;
        // The expectation follows from the list: 60 is showing in the first case only, where the
        // ids are 10 and 60.
        EXPECT_EQ(runTask(f.endpoint->isWindowShowing(60)), c.ids.contains(60)) << c.name;
        EXPECT_FALSE(runTask(f.endpoint->isWindowShowing(20))) << c.name;
    }
    // An endpoint that was never given a transport also reports an empty list instead of throwing.
    auto noHost = FleetEndpoint::create(0);
    EXPECT_TRUE(runTask(noHost->getAllSubWindowIds()).isEmpty());
}

TEST(WindowController, invokeMethod_addressesTheTargetInKeyOrder)
{
    Fixture f([](const RecordingTransport::Call &) { return Json("answer"); });
    // The target goes in a wrapper next to the method's own arguments, so 60 appears twice in the
    // request: once as targetWindowId for the delivery and once inside as the method's data. The
    // host's answer comes back as it is.
    EXPECT_EQ(runTask(f.endpoint->invokeMethod(60, QStringLiteral("sub_window_focus"), Json{{"windowId", 60}})), "answer");
    EXPECT_EQ(f.transport->calls.at(0).channel, QStringLiteral("window_fleet/channel"));
    EXPECT_EQ(f.transport->calls.at(0).method, QStringLiteral("sub_window_focus"));
    EXPECT_EQ(f.transport->calls.at(0).arguments.dump(), R"({"targetWindowId":60,"arguments":{"windowId":60}})");
}
