/*
 * Checks the order and timing of event delivery: a post only queues the event, and draining the
 * event loop hands it to the subscribers. Tests subscribe, post, drain and then compare what the
 * callbacks recorded. The bus is shared by the whole program, so the fixture cancels what a test
 * subscribed and empties the queue before the next one starts.
 */
#include "core/error_guard.h"
#include "core/event_bus.h"
#include "core/global_events.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

struct Ping {
    int n = 0;
};

class EventBusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ErrorGuard::setHandler([this](const QString &report) { reports << report; });
    }
    void TearDown() override
    {
        // Cancelled before the drain, so events still queued reach none of these callbacks, whose
        // captured locals are gone by now.
        for (auto &s : subs)
            s.cancel();
        TestSupport::drainEvents();
        ErrorGuard::resetHandler();
    }
    template<typename T>
    void listen(std::function<void(const T &)> cb)
    {
        // Kept in the fixture so that TearDown can cancel it; tests that need the handle
        // themselves register directly.
        subs.push_back(registerGlobalEvent<T>(std::move(cb)));
    }

    std::vector<Subscription> subs;
    QStringList reports;
};

TEST_F(EventBusTest, deliveryHappensLaterNotInsideThePostersCall)
{
    int got = 0;
    listen<Ping>([&](const Ping &) { ++got; });
    sendEvent(Ping{1});
    EXPECT_EQ(got, 0);
    TestSupport::drainEvents();
    EXPECT_EQ(got, 1);
}

TEST_F(EventBusTest, eventsArriveInPostingOrderAndSubscribersInSubscriptionOrder)
{
    QStringList seen;
    listen<Ping>([&](const Ping &p) { seen << QStringLiteral("a%1").arg(p.n); });
    listen<Ping>([&](const Ping &p) { seen << QStringLiteral("b%1").arg(p.n); });
    sendEvent(Ping{1});
    sendEvent(Ping{2});
    TestSupport::drainEvents();
    EXPECT_EQ(seen, (QStringList{"a1", "b1", "a2", "b2"}));
}

TEST_F(EventBusTest, twoFocusSubscribersBothReceiveOneEvent)
{
    QList<bool> seen;
    listen<OnFocusEvent>([&](const OnFocusEvent &e) { seen << e.isResume; });
    // Records the opposite value, so the expected {true, false} shows that both callbacks ran, and
    // in which order.
    listen<OnFocusEvent>([&](const OnFocusEvent &e) { seen << !e.isResume; });
    sendEvent(OnFocusEvent{true});
    TestSupport::drainEvents();
    EXPECT_EQ(seen, (QList<bool>{true, false}));
}

TEST_F(EventBusTest, subscriptionMadeAfterThePostGetsNothing)
{
    int early = 0, late = 0;
    listen<Ping>([&](const Ping &) { ++early; });
    // Posted between the two subscriptions: the one made before it receives the event, the one
    // made after it does not.
    sendEvent(Ping{});
    listen<Ping>([&](const Ping &) { ++late; });
    TestSupport::drainEvents();
    EXPECT_EQ(early, 1);
    EXPECT_EQ(late, 0);
}

TEST_F(EventBusTest, cancelledBeforeDeliveryGetsNothing)
{
    int got = 0;
    Subscription sub = registerGlobalEvent<Ping>([&](const Ping &) { ++got; });
    sendEvent(Ping{});
    sub.cancel();
    TestSupport::drainEvents();
    EXPECT_EQ(got, 0);
    EXPECT_FALSE(sub.isActive());
}

TEST_F(EventBusTest, cancellingAnotherSubscriberDuringDeliveryStopsIt)
{
    int second = 0;
    Subscription other;
    // Runs first because it subscribed first, so the cancel comes while the same event is still
    // due to the second subscriber.
    listen<Ping>([&](const Ping &) { other.cancel(); });
    other = registerGlobalEvent<Ping>([&](const Ping &) { ++second; });
    sendEvent(Ping{});
    TestSupport::drainEvents();
    EXPECT_EQ(second, 0);
}

TEST_F(EventBusTest, postsFromASubscriberAreDeliveredAfterTheCurrentOnes)
{
    QStringList seen;
    listen<Ping>([&](const Ping &p) {
        seen << QString::number(p.n);
        // When 1 is delivered, 2 is already queued, so the 3 posted here comes behind it: 1, 2, 3.
        if (p.n == 1)
            sendEvent(Ping{3});
    });
    sendEvent(Ping{1});
    sendEvent(Ping{2});
    TestSupport::drainEvents();
    EXPECT_EQ(seen, (QStringList{"1", "2", "3"}));
}

TEST_F(EventBusTest, throwingSubscriberIsReportedAndTheNextStillRuns)
{
    int after = 0;
    listen<Ping>([](const Ping &) { throw std::runtime_error("boom"); });
    listen<Ping>([&](const Ping &) { ++after; });
    sendEvent(Ping{});
    TestSupport::drainEvents();
    EXPECT_EQ(after, 1);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].startsWith("PlatformError(")) << reports[0].toStdString();
    EXPECT_TRUE(reports[0].contains("boom"));
}

TEST_F(EventBusTest, eventsOfOtherTypesAndUnheardEventsAreDropped)
{
    int pings = 0;
    listen<Ping>([&](const Ping &) { ++pings; });
    sendEvent(UpdateLang{});
    sendEvent(OnFocusEvent{true});
    TestSupport::drainEvents();
    EXPECT_EQ(pings, 0);
    EXPECT_EQ(EventBus::instance().pendingCount(), 0u);
}

TEST_F(EventBusTest, nullCallbackMakesASubscriptionThatDoesNothing)
{
    listen<Ping>(nullptr);
    sendEvent(Ping{});
    TestSupport::drainEvents();
    // Calling an empty std::function throws std::bad_function_call, which would show up here as a
    // report.
    EXPECT_TRUE(reports.isEmpty());
}

} // namespace
