#include "task_timeline.h"

#include <algorithm>

bool TaskTimeline::queued(qint64 nowMs) const
{
    return nowMs < queueEndMs();
}

int TaskTimeline::waitCount(qint64 nowMs) const
{
    if (!queued(nowMs) || secondsPerTask <= 0)
        return 0;
    const qint64 perTaskMs = qint64(secondsPerTask) * 1000;
    return int((queueEndMs() - nowMs + perTaskMs - 1) / perTaskMs);
}

int TaskTimeline::waitSeconds(qint64 nowMs) const
{
    return queued(nowMs) ? int((queueEndMs() - nowMs + 999) / 1000) : 0;
}

int TaskTimeline::progress(qint64 nowMs) const
{
    if (queued(nowMs))
        return 0;
    const qint64 runMs = qint64(runSeconds) * 1000;
    int percent = runMs <= 0 ? 100 : int(std::min<qint64>(100, (nowMs - queueEndMs()) * 100 / runMs));
    // Running reads as at least 1: below 1 is how a client tells a task still queued.
    percent = std::max(1, percent);
    // A stalled task hangs halfway.
    return stalls ? std::min(percent, 50) : percent;
}

bool TaskTimeline::finished(qint64 nowMs) const
{
    return !stalls && nowMs >= runEndMs();
}
