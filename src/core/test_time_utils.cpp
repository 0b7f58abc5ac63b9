/*
 * Times steps against one start value on the TimerService clock, so a virtual clock drives it too.
 */
#include "core/test_time_utils.h"

#include "core/log_x.h"
#include "core/timer_service.h"

namespace {

qint64 &startedAt()
{
    static qint64 ms = 0;
    return ms;
}

} // namespace

void TestTimeUtils::start()
{
    startedAt() = TimerService::instance().nowMs();
    LogX::w(QStringLiteral("AI生成 -> 开始"));
}

void TestTimeUtils::time(const QString &step)
{
    // Dividing by 1000.0 keeps the fraction: 1530 ms after start() logs 1.53s.
    const double seconds = double(TimerService::instance().nowMs() - startedAt()) / 1000.0;
    LogX::w(QStringLiteral("AI生成 -> ") + step + QStringLiteral(" ：") + QString::number(seconds) + QStringLiteral("s"));
}
