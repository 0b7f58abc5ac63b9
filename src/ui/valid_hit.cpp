/*
 * Keeps one deadline for the whole process, which an accepted tap moves and a refused one leaves
 * alone.
 */
#include "ui/valid_hit.h"

#include "core/timer_service.h"

#include <optional>

namespace {

std::optional<qint64> &nextAllowedMs()
{
    static std::optional<qint64> next;
    return next;
}

} // namespace

namespace ValidHit {

bool run(const std::function<void()> &action)
{
    const qint64 now = TimerService::instance().nowMs();
    std::optional<qint64> &next = nextAllowedMs();
    if (next && now < *next)
        return false;
    // Accepted at 1000, the deadline is 1200: 1199 is refused, 1200 runs.
    next = now + guardMs;
    if (action)
        action();
    return true;
}

void reset()
{
    nextAllowedMs().reset();
}

} // namespace ValidHit
