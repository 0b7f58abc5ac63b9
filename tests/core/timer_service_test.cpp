#include "core/error_guard.h"
#include "core/timer_service.h"

#include "support/test_support.h"
#include "support/virtual_timer_service.h"

#include <gtest/gtest.h>

namespace {

TEST(TimerServiceTest, virtualClockFiresRepeatingAndOneShotTimersInOrder)
{
    VirtualTimerService clock;
    clock.install();
    QStringList fired;
    auto every = TimerService::instance().start(3000, true, [&] { fired << QString::number(clock.nowMs() - 1'000'000); });
    auto once = TimerService::instance().start(1000, false, [&] { fired << "once"; });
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
    EXPECT_TRUE(TestSupport::waitUntil([&] { return done; }, 1000));
}

TEST(TimerServiceTest, droppedHandleStopsItsTimer)
{
    VirtualTimerService clock;
    clock.install();
    int ticks = 0;
    {
        auto handle = TimerService::instance().start(100, true, [&] { ++ticks; });
        clock.advance(250);
    }
    clock.advance(1000);
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST(TimerServiceTest, realTimersRunOnTheEventLoop)
{
    int ticks = 0;
    auto handle = TimerService::instance().start(5, true, [&] { ++ticks; });
    EXPECT_TRUE(TestSupport::waitUntil([&] { return ticks >= 2; }, 2000));
}

} // namespace
