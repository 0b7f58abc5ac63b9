#include "core/scheduler_x.h"

#include "support/log_capture.h"
#include "support/virtual_timer_service.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

class SchedulerXTest : public ::testing::Test {
protected:
    void SetUp() override { clock.install(); }

    // Seconds since the test began at which `label` ran.
    SchedulerX::Task recorder(const QString &label)
    {
        return [this, label] { runs << label + QLatin1Char('@') + QString::number((clock.nowMs() - startMs) / 1000.0); };
    }

    VirtualTimerService clock;
    const qint64 startMs = clock.nowMs();
    QStringList runs;
};

TEST_F(SchedulerXTest, aDelayedStartRunsAtTheDelayAndThenOnEveryPeriod)
{
    LogCapture log;
    SchedulerX scheduler;
    scheduler.start(recorder("t"), 3000, 1000);
    clock.advance(9000);
    EXPECT_EQ(runs, (QStringList{"t@1", "t@3", "t@6", "t@9"}));
    EXPECT_TRUE(log.contains(QStringLiteral("开始任务调度！")));
}

TEST_F(SchedulerXTest, withoutADelayTheFirstRunWaitsOnePeriod)
{
    SchedulerX scheduler;
    scheduler.start(recorder("t"), 3000);
    clock.advance(2999);
    EXPECT_TRUE(runs.isEmpty());
    clock.advance(3001);
    EXPECT_EQ(runs, (QStringList{"t@3", "t@6"}));
}

TEST_F(SchedulerXTest, aSecondStartSwapsTheTaskButKeepsTheFirstPeriod)
{
    SchedulerX scheduler;
    scheduler.start(recorder("a"), 3000);
    clock.advance(4000);
    scheduler.start(recorder("b"), 1000, 500);
    clock.advance(5000);
    // The new delay adds one run at 4.5 s; the ticks stay on the 3 s grid of the first start.
    EXPECT_EQ(runs, (QStringList{"a@3", "b@4.5", "b@6", "b@9"}));
    EXPECT_EQ(clock.activeTimerCount(), 1);
}

TEST_F(SchedulerXTest, cancelWithADelayedRunPendingRunsNothingMore)
{
    LogCapture log;
    SchedulerX scheduler;
    scheduler.start(recorder("old"), 3000, 2000);
    clock.advance(1000);
    scheduler.cancel();
    clock.advance(10000);
    EXPECT_TRUE(runs.isEmpty());
    EXPECT_FALSE(scheduler.isRunning());
    EXPECT_TRUE(log.contains(QStringLiteral("取消任务调度！")));

    // Started again before the old delay would have fallen due: only the new schedule runs.
    scheduler.start(recorder("old"), 3000, 5000);
    scheduler.cancel();
    scheduler.start(recorder("new"), 4000);
    clock.advance(8000);
    EXPECT_EQ(runs, (QStringList{"new@15", "new@19"}));
}

TEST_F(SchedulerXTest, aTaskMayCancelItsOwnScheduler)
{
    SchedulerX scheduler;
    int calls = 0;
    scheduler.start([&] {
        ++calls;
        if (calls == 2)
            scheduler.cancel();
    }, 1000, 100);
    clock.advance(5000);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(scheduler.isRunning());
}

} // namespace
