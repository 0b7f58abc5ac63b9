/*
 * Checks how a FleetEndpoint for window 60 sorts what comes in: one channel carries events and
 * calls from other windows, the other carries operations on its own window. The tests have no
 * transport; they hand requests straight to handleIncoming, or events to deliverWindowEvent, and
 * run the task to its end. JournalListener and RecordingOps turn what reaches them into lines of
 * text, so order and parsed arguments are compared as string lists. Both are handed to the
 * endpoint as plain pointers to objects on the test's stack.
 */
#include "fleet/fleet_endpoint.h"
#include "fleet/fleet_error.h"
#include "fleet/multi_window_listener.h"
#include "fleet/window_ops.h"
#include "fleet_error_code.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <functional>

using TestSupport::runTask;

namespace {

// Events and calls between windows come in on this name, operations on the window itself on the
// next. The same method name would be treated differently on each.
const QString channel = QStringLiteral("window_fleet/channel");
const QString control = QStringLiteral("window_fleet/control");

// Builds the payload of an event: for "blur" it is {"arguments":{"eventName":"blur"}}. Unlike a
// call it carries no fromWindowId, and the endpoint must not ask for one.
Json eventCall(const char *name)
{
    return Json{{"arguments", {{"eventName", name}}}};
}

// Writes every callback it gets into one shared journal, tagged with its own name.
class JournalListener : public MultiWindowListener {
public:
    // The journal is borrowed, so each test declares it before its listeners. Sharing one journal
    // is what makes the order between listeners visible.
    JournalListener(QString tag, QStringList *journal)
        : m_tag(std::move(tag))
        , m_journal(journal)
    {
    }
    // Runs inside the blur callback, after its note, so a test can change the listener list in the
    // middle of a delivery.
    std::function<void()> onBlur;

    void onWindowEvent(const QString &name) override { note(QStringLiteral("event:") + name); }
    void onWindowClose() override { note(QStringLiteral("close")); }
    void onWindowFocus() override { note(QStringLiteral("focus")); }
    void onWindowBlur() override
    {
        note(QStringLiteral("blur"));
        if (onBlur)
            onBlur();
    }
    void onWindowMaximize() override { note(QStringLiteral("maximize")); }
    void onWindowUnmaximize() override { note(QStringLiteral("unmaximize")); }
    void onWindowMinimize() override { note(QStringLiteral("minimize")); }
    void onWindowRestore() override { note(QStringLiteral("restore")); }
    void onWindowResize() override { note(QStringLiteral("resize")); }
    void onWindowResized() override { note(QStringLiteral("resized")); }
    void onWindowMove() override { note(QStringLiteral("move")); }
    void onWindowMoved() override { note(QStringLiteral("moved")); }
    void onWindowEnterFullScreen() override { note(QStringLiteral("enterFullScreen")); }
    void onWindowLeaveFullScreen() override { note(QStringLiteral("leaveFullScreen")); }

private:
    // An entry is the tag, a space and the callback, as in "a event:blur" or "a blur".
    void note(const QString &what) { m_journal->append(m_tag + QLatin1Char(' ') + what); }
    QString m_tag;
    QStringList *m_journal;
};

// Records each operation with its parsed arguments.
class RecordingOps : public WindowOps {
public:
    QStringList done;
    void show() override { done << QStringLiteral("show"); }
    void focus() override { done << QStringLiteral("focus"); }
    void close() override { done << QStringLiteral("close"); }
    void minimize() override { done << QStringLiteral("minimize"); }
    void maximize() override { done << QStringLiteral("maximize"); }
    void center() override { done << QStringLiteral("center"); }
    void setAsFrameless() override { done << QStringLiteral("frameless"); }
    void startDragging() override { done << QStringLiteral("drag"); }
    // The flag is written as a number, so true gives "onTop 1" and false would give "onTop 0".
    void setAlwaysOnTop(bool on) override { done << QStringLiteral("onTop %1").arg(on); }
    void showTitleBar(bool show) override { done << QStringLiteral("titleBar %1").arg(show); }
    void setTitle(const QString &title) override { done << QStringLiteral("title ") + title; }
    // Doubles are printed in their short form: a width of 726 and a height of 491.5 give "min
    // 726x491.5", and 350.0 in a frame gives "350".
    void setMinimumSize(const QSizeF &s) override { done << QStringLiteral("min %1x%2").arg(s.width()).arg(s.height()); }
    void setMaximumSize(const QSizeF &s) override { done << QStringLiteral("max %1x%2").arg(s.width()).arg(s.height()); }
    void setFrame(const QRectF &f) override
    {
        done << QStringLiteral("frame %1,%2 %3x%4").arg(f.left()).arg(f.top()).arg(f.width()).arg(f.height());
    }
    bool startResizing(SubWindowResizeEdge edge) override
    {
        // Turning the edge back into its name lets a test compare it with the text it sent, which
        // proves the parsing in both directions.
        done << QStringLiteral("resize ") + SubWindowResizeEdges::name(edge);
        return true;
    }
};

// Even the tests that deal only with events need a handler, since an endpoint without one drops
// them. Calls are recorded only when a vector is given, and that vector has to outlive the
// endpoint's use.
std::shared_ptr<FleetEndpoint> endpointWithHandler(std::vector<std::pair<MethodCall, int>> *received = nullptr)
{
    auto endpoint = FleetEndpoint::create(60);
    endpoint->setMethodHandler([received](MethodCall call, int from) -> QCoro::Task<Json> {
        if (received)
            received->push_back({call, from});
        // A fixed answer that differs from null, so a test can tell whether the handler's result
        // came back.
        co_return Json("handled");
    });
    return endpoint;
}


} // namespace

TEST(FleetEndpoint, windowEvent_callsOnWindowEventThenItsOwnCallback)
{
    // Each pair is the incoming event name and the callback it should lead to. They differ only
    // for the two full-screen events, where the hyphenated name becomes a camel-case callback.
    const std::vector<std::pair<const char *, const char *>> cases{
        {"close", "close"},     {"focus", "focus"},   {"blur", "blur"},       {"maximize", "maximize"},
        {"unmaximize", "unmaximize"}, {"minimize", "minimize"}, {"restore", "restore"}, {"resize", "resize"},
        {"resized", "resized"}, {"move", "move"},     {"moved", "moved"},
        {"enter-full-screen", "enterFullScreen"},     {"leave-full-screen", "leaveFullScreen"},
    };
    for (const auto &[name, callback] : cases) {
        QStringList journal;
        JournalListener a(QStringLiteral("a"), &journal);
        auto endpoint = endpointWithHandler();
        endpoint->addListener(&a);
        // The answer is null and not "handled", so an event does not return the method handler's
        // result.
        EXPECT_TRUE(runTask(endpoint->handleIncoming(channel, QStringLiteral("onEvent"), eventCall(name))).is_null());
        // Exactly two entries in this order: "enter-full-screen" gives "a event:enter-full-screen"
        // and then "a enterFullScreen".
        EXPECT_EQ(journal, (QStringList{QStringLiteral("a event:") + QLatin1String(name),
                                        QStringLiteral("a ") + QLatin1String(callback)}));
    }
}

TEST(FleetEndpoint, unknownEventName_reachesOnlyOnWindowEvent_ofEveryListener)
{
    QStringList journal;
    JournalListener a(QStringLiteral("a"), &journal), b(QStringLiteral("b"), &journal);
    auto endpoint = endpointWithHandler();
    endpoint->addListener(&a);
    endpoint->addListener(&b);
    // A name without a callback of its own is no error. Both listeners get the general callback,
    // in the order they were added, and nothing more.
    endpoint->deliverWindowEvent(QStringLiteral("shadow-changed"));
    EXPECT_EQ(journal, (QStringList{QStringLiteral("a event:shadow-changed"), QStringLiteral("b event:shadow-changed")}));
}

TEST(FleetEndpoint, listenerRemovingALaterOne_endsTheDelivery_butRemovingItselfDoesNot)
{
    QStringList journal;
    auto endpoint = endpointWithHandler();
    JournalListener a(QStringLiteral("a"), &journal), b(QStringLiteral("b"), &journal), c(QStringLiteral("c"), &journal);
    endpoint->addListener(&a);
    endpoint->addListener(&b);
    endpoint->addListener(&c);
    // Removes b while a is being called, with b and c still to come.
    a.onBlur = [&] { endpoint->removeListener(&b); };
    endpoint->deliverWindowEvent(QStringLiteral("blur"));
    // c is still registered and yet hears nothing: the delivery stops at the missing b and does
    // not skip over it. Code that changes the loop has to keep this.
    EXPECT_EQ(journal, (QStringList{QStringLiteral("a event:blur"), QStringLiteral("a blur")}));

    journal.clear();
    // The list is now a and c. Here a takes itself out after its turn has begun, which leaves the
    // next listener in place, so c is still called.
    a.onBlur = [&] { endpoint->removeListener(&a); };
    endpoint->deliverWindowEvent(QStringLiteral("blur"));
    EXPECT_EQ(journal, (QStringList{QStringLiteral("a event:blur"), QStringLiteral("a blur"),
                                    QStringLiteral("c event:blur"), QStringLiteral("c blur")}));
    // b went in the first round and a in the second, so only c is left.
    EXPECT_EQ(endpoint->listeners(), (QList<MultiWindowListener *>{&c}));
}

TEST(FleetEndpoint, listenerAddedTwice_isCalledTwice_andRemovalTakesOneOccurrence)
{
    QStringList journal;
    auto endpoint = endpointWithHandler();
    JournalListener a(QStringLiteral("a"), &journal);
    endpoint->addListener(&a);
    endpoint->addListener(&a);
    // The list holds a twice, and one removal takes one entry. The count goes 1, 2, 1 and, with
    // the add below, 2 again, hence two focus callbacks.
    endpoint->removeListener(&a);
    endpoint->addListener(&a);
    endpoint->deliverWindowEvent(QStringLiteral("focus"));
    EXPECT_EQ(journal.count(QStringLiteral("a focus")), 2);
}

TEST(FleetEndpoint, withoutHandler_eventsAreDropped_andCallsAreRefused)
{
    QStringList journal;
    JournalListener a(QStringLiteral("a"), &journal);
    // Built directly and not through endpointWithHandler, so that no handler is set.
    auto endpoint = FleetEndpoint::create(60);
    endpoint->addListener(&a);
    // Delivered locally, the event is dropped without an error; the same event through
    // handleIncoming below throws no_handler.
    endpoint->deliverWindowEvent(QStringLiteral("focus"));
    EXPECT_EQ(fleetErrorCodeOf([&] { runTask(endpoint->handleIncoming(channel, QStringLiteral("onEvent"), eventCall("focus"))); }),
              QStringLiteral("no_handler"));
    EXPECT_EQ(fleetErrorCodeOf([&] {
                  runTask(endpoint->handleIncoming(channel, QStringLiteral("refresh_prompt"),
                                                   Json{{"fromWindowId", 10}, {"arguments", nullptr}}));
              }),
              QStringLiteral("no_handler"));
    // The listener was registered all along, so the empty journal shows that it is the handler
    // that opens the way for events.
    EXPECT_TRUE(journal.isEmpty());
}

TEST(FleetEndpoint, callFromAnotherWindow_reachesTheHandlerWithPayloadAndCaller)
{
    std::vector<std::pair<MethodCall, int>> received;
    auto endpoint = endpointWithHandler(&received);
    // The inner arguments are a string that happens to hold JSON. The endpoint has to pass it on
    // as that string and not parse it.
    const Json answer = runTask(endpoint->handleIncoming(
        channel, QStringLiteral("refresh_prompt"),
        Json{{"fromWindowId", 10}, {"arguments", "{\"promptArr\":[],\"openFrom\":2}"}}));
    EXPECT_EQ(answer, "handled");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].first.method, QStringLiteral("refresh_prompt"));
    EXPECT_EQ(received[0].first.arguments, "{\"promptArr\":[],\"openFrom\":2}");
    // The caller is taken out of fromWindowId and reaches the handler as a separate number, not as
    // part of the arguments.
    EXPECT_EQ(received[0].second, 10);
}

TEST(FleetEndpoint, callWithoutIntegerCaller_failsWithoutReachingTheHandler)
{
    std::vector<std::pair<MethodCall, int>> received;
    auto endpoint = endpointWithHandler(&received);
    // Four ways to lack an integer caller: no object at all, the key missing, a number written as
    // text, and a fraction. "10" must not be read as 10, nor 1.5 cut to 1.
    for (const Json &arguments : {Json(), Json{{"arguments", 1}}, Json{{"fromWindowId", "10"}}, Json{{"fromWindowId", 1.5}}}) {
        EXPECT_EQ(fleetErrorCodeOf([&] { runTask(endpoint->handleIncoming(channel, QStringLiteral("x"), arguments)); }),
                  QStringLiteral("bad_arguments"))
            << arguments.dump();
    }
    EXPECT_TRUE(received.empty());
}

TEST(FleetEndpoint, hostWindowOperations_areCarriedOutOnTheOwnWindow)
{
    struct Case {
        const char *method;
        Json arguments;
        const char *done;
    };
    // Operations without a value take the bare window id, the others an object that holds windowId
    // beside their values. Numbers may be whole or fractional, as the 726 by 491.5 case shows.
    const std::vector<Case> cases{
        {"show", 60, "show"},
        {"setAsFrameless", 60, "frameless"},
        {"setAlwaysOnTop", Json{{"windowId", 60}, {"isAlwaysOnTop", true}}, "onTop 1"},
        {"showTitleBar", Json{{"windowId", 60}, {"show", false}}, "titleBar 0"},
        {"setTitle", Json{{"windowId", 60}, {"title", "Pixvane"}}, "title Pixvane"},
        {"setMinimumSize", Json{{"windowId", 60}, {"width", 726}, {"height", 491.5}}, "min 726x491.5"},
        {"setFrame", Json{{"windowId", 60}, {"left", 0}, {"top", 0}, {"width", 350.0}, {"height", 672.0}},
         "frame 0,0 350x672"},
        {"startResizing", Json{{"windowId", 60}, {"resizeEdge", "bottomRight"}}, "resize bottomRight"},
    };
    for (const Case &c : cases) {
        // A new recorder for each case keeps its list to the one operation under test.
        RecordingOps ops;
        auto endpoint = FleetEndpoint::create(60);
        endpoint->setWindowOps(&ops);
        // No method handler is set here, so operations on the window do not depend on one.
        runTask(endpoint->handleIncoming(control, QString::fromLatin1(c.method), c.arguments));
        EXPECT_EQ(ops.done, QStringList{QString::fromLatin1(c.done)}) << c.method;
    }
}

TEST(FleetEndpoint, badWindowOperations_areErrorAnswers)
{
    struct Case {
        const char *method;
        Json arguments;
        bool withWindow;
        const char *code;
    };
    // The cases cover a missing value, a number sent as text, an edge name that does not exist, a
    // method that does not exist, and a valid method while no window is attached.
    const std::vector<Case> cases{
        {"setTitle", Json{{"windowId", 60}}, true, "bad_arguments"},
        {"setFrame", Json{{"windowId", 60}, {"left", "0"}}, true, "bad_arguments"},
        {"startResizing", Json{{"windowId", 60}, {"resizeEdge", "middle"}}, true, "bad_arguments"},
        {"setOpacity", 60, true, "unknown_method"},
        {"show", 60, false, "no_window"},
    };
    for (const Case &c : cases) {
        RecordingOps ops;
        auto endpoint = FleetEndpoint::create(60);
        if (c.withWindow)
            endpoint->setWindowOps(&ops);
        EXPECT_EQ(fleetErrorCodeOf([&] { runTask(endpoint->handleIncoming(control, QString::fromLatin1(c.method), c.arguments)); }),
                  QString::fromLatin1(c.code))
            << c.method;
        // A refused operation leaves no trace, so the arguments are checked before the window is
        // touched.
        EXPECT_TRUE(ops.done.isEmpty());
    }
}
