#include "ui/controls/valid_hit.h"

#include "core/error_guard.h"
#include "core/log_x.h"
#include "core/timer_service.h"

namespace {

// A clock set back by more than this (a time change of the machine) no longer blocks taps.
constexpr qint64 clockJumpMs = 1000;

} // namespace

std::optional<qint64> &ValidHit::earliestNextTap()
{
    static std::optional<qint64> earliest;
    return earliest;
}

bool ValidHit::run(const std::function<void()> &action)
{
    const qint64 now = TimerService::instance().nowMs();
    std::optional<qint64> &earliest = earliestNextTap();
    if (earliest && now <= *earliest && *earliest - now <= clockJumpMs) {
        LogX::d(QStringLiteral("无效时间"));
        return false;
    }
    // Set before the action runs: an action that fails, or one that taps again, is still guarded.
    earliest = now + guardMs;
    if (action) {
        try {
            action();
        } catch (...) {
            LogX::e(ErrorGuard::describeCurrentException());
        }
    }
    return true;
}

void ValidHit::resetForTests()
{
    earliestNextTap().reset();
}
