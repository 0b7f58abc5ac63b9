#pragma once

#include <QtGlobal>

// Where one task of a task double stands on its clock: it waits behind `waitAhead` tasks that
// each hold the queue for `secondsPerTask`, then runs for `runSeconds`. A stalled task stops
// where it is when it stalls and never ends.
struct TaskTimeline {
    qint64 startMs = 0;
    int waitAhead = 0;
    int secondsPerTask = 5;
    int runSeconds = 10;
    bool stalls = false;

    qint64 queueEndMs() const { return startMs + qint64(waitAhead) * secondsPerTask * 1000; }
    qint64 runEndMs() const { return queueEndMs() + qint64(runSeconds) * 1000; }

    bool queued(qint64 nowMs) const;
    // Tasks still ahead of this one.
    int waitCount(qint64 nowMs) const;
    // Seconds until it leaves the queue (rounded up).
    int waitSeconds(qint64 nowMs) const;
    // 0 while queued; then 1 to 100 as it runs (a stalled task stays below 100 for ever).
    int progress(qint64 nowMs) const;
    bool finished(qint64 nowMs) const;
};
