/*
 * Tests timers and sleeps started through TimerService::instance(), mostly on an installed virtual
 * clock that moves only when advance() is called, so that due times can be checked to the
 * millisecond. The handle returned by start() controls the timer's life: stopping or dropping it
 * ends the ticks, even from inside the callback. Where the event loop is involved, the tests wait
 * for a condition with a generous limit instead of a fixed time.
 */
#include "core/error_guard.h"
#include "core/timer_service.h"

#include "support/test_support.h"
#include "support/virtual_timer_service.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(TimerServiceTest, virtualClockFiresRepeatingAndOneShotTimersInOrder)
{
    VirtualTimerService clock;
    clock.install();
    QStringList fired;
    // The virtual clock begins at 1,000,000 ms, so the subtraction leaves the time since the test
    // began.
    auto every = TimerService::instance().start(3000, true, [&] { fired << QString::number(clock.nowMs() - 1'000'000); });
    auto once = TimerService::instance().start(1000, false, [&] { fired << "once"; });
    // A single advance passes four due times. The callbacks run in order of due time, not of
    // starting: the one-shot timer was started second but fires first, at 1000.
    clock.advance(9000);
    EXPECT_EQ(fired, (QStringList{"once", "3000", "6000", "9000"}));
    every->stop();
    clock.advance(3000);
    EXPECT_EQ(fired.size(), 4);
}

TEST(TimerServiceTest, sleepResumesWhenTheVirtualTimeHasPassed)
{
    VirtualTimerService clock;
    clock.install();
    bool done = false;
    ErrorGuard::spawn("sleep", [&]() -> QCoro::Task<> {
        co_await TimerService::instance().sleep(35000);
        done = true;
    });
    clock.advance(34999);
    EXPECT_FALSE(done);
    clock.advance(1);
    // The result is waited for, which leaves room for a resumption that goes through the event
    // loop.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return done; }, 30000));
}

TEST(TimerServiceTest, droppedHandleStopsItsTimer)
{
    VirtualTimerService clock;
    clock.install();
    int ticks = 0;
    {
        auto handle = TimerService::instance().start(100, true, [&] { ++ticks; });
        // 250 ms cover the ticks at 100 and 200; the one due at 300 must not come, since the
        // handle is gone by then.
        clock.advance(250);
    }
    clock.advance(1000);
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

// An owner that drops its timer in the timer's own callback (a one-shot reset when it fires, or the
// owner itself going): the rest of the callback still runs with its captures, and the handle is
// not touched after it is gone.
TEST(TimerServiceTest, callbackMayDropItsOwnHandle)
{
    for (const bool virtualClock : {true, false}) {
        SCOPED_TRACE(virtualClock ? "virtual clock" : "real time");
        // Stays empty in the second round, so that start() uses the real timers.
        std::optional<VirtualTimerService> clock;
        if (virtualClock) {
            clock.emplace();
            clock->install();
        }
        std::unique_ptr<TimerHandle> handle;
        QStringList seen;
        const QString label = QStringLiteral("captured by value, read after the drop");
        handle = TimerService::instance().start(1, true, [&seen, &handle, label] {
            handle.reset();
            seen << label;
        });
        if (clock)
            clock->advance(10);
        EXPECT_TRUE(TestSupport::waitUntil([&] { return !seen.isEmpty(); }, 30000));
        // The timer repeats every millisecond and the virtual clock moved ten, yet one entry is
        // expected: the drop in the first callback prevents the rest.
        EXPECT_EQ(seen, QStringList{label});
        EXPECT_EQ(handle, nullptr);
    }
}

TEST(TimerServiceTest, realTimersRunOnTheEventLoop)
{
    int ticks = 0;
    auto handle = TimerService::instance().start(5, true, [&] { ++ticks; });
    // At least two ticks, not exactly two, because more may run before the condition is looked at.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return ticks >= 2; }, 30000));
}

} // namespace
