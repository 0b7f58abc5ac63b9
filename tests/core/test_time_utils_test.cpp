/*
 * Checks the seconds that TestTimeUtils logs for a step, using a virtual clock and captured log
 * lines, so that the expected times are exact.
 */
#include "core/test_time_utils.h"
#include "support/log_capture.h"
#include "support/virtual_timer_service.h"

#include <gtest/gtest.h>

namespace {

TEST(TestTimeUtilsTest, eachStepLogsSecondsSinceTheLatestStart)
{
    VirtualTimerService clock;
    clock.install();
    LogCapture log;

    TestTimeUtils::start();
    EXPECT_TRUE(log.contains(QStringLiteral("AI生成 -> 开始")));
    clock.advance(4000);
    TestTimeUtils::time(QStringLiteral("执行jsx时间"));
    EXPECT_TRUE(log.contains(QStringLiteral("AI生成 -> 执行jsx时间 ：4s")));

    // A new generation restarts the measurement, whatever steps came before.
    TestTimeUtils::start();
    clock.advance(2500);
    TestTimeUtils::time(QStringLiteral("AI进度完成100%时间"));
    EXPECT_TRUE(log.contains(QStringLiteral("AI生成 -> AI进度完成100%时间 ：2.5s")));
    // Had the second start() been ignored, the step would show 4000 + 2500 ms, that is 6.5s.
    EXPECT_FALSE(log.contains(QStringLiteral("AI进度完成100%时间 ：6.5s")));
}

} // namespace
