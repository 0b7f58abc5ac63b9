#pragma once

#include "core/timer_service.h"

#include <functional>
#include <optional>
#include <vector>

// A clock that moves only when the test says so. Timers fire in time order during advance().
class VirtualTimerService : public TimerService {
public:
    explicit VirtualTimerService(qint64 startMs = 1'000'000);
    ~VirtualTimerService() override;

    qint64 nowMs() const override { return m_now; }
    std::unique_ptr<TimerHandle> start(int intervalMs, bool repeat, std::function<void()> callback) override;

    // Moves the clock forward by `ms`, firing every timer that falls due on the way.
    void advance(qint64 ms);
    // Moves the clock forward by `ms` in `steps` even steps (the last takes what is left), running
    // `beforeEach` before every step: a peer that drips its answer is seen moving all the while.
    void advanceInSteps(qint64 ms, int steps, const std::function<void()> &beforeEach);
    // Moves the clock a minute on, for a case's end once its windows have gone: the waits it left
    // behind (a sleep, a load's delay, a time-out) end, and the coroutines that waited there with
    // them, instead of waiting on past the case (and leaking at the program's end).
    void endLeftWaits();
    int activeTimerCount() const;
    // Whether an active timer falls due at `dueMs` on this clock: a test can see that a wait the
    // code under test starts on another thread's word (a reply's "request sent") has begun.
    bool hasTimerDueAt(qint64 dueMs) const;
    // How many active timers fall due at `dueMs`: the waits of one kind that run at once.
    int timersDueAt(qint64 dueMs) const;
    // When the earliest active timer falls due; none when no timer is active.
    std::optional<qint64> nextDueMs() const;
    // Timers started so far: a pump sees from it that the code under test set something going on
    // its own clock (a request starts its time-outs as it goes out).
    quint64 stirs() const { return m_stirs; }

    // Installs itself as the process's timer service for its lifetime.
    void install();

private:
    friend class VirtualTimerHandle;
    void remove(class VirtualTimerHandle *handle);

    qint64 m_now;
    std::vector<class VirtualTimerHandle *> m_timers;
    bool m_installed = false;
    quint64 m_stirs = 0;
};
