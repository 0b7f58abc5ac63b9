#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TimerHandle;

// A periodic task with an optional first run after a delay, reused by its owner for every run
// (the panel polls a cloud task and the machine assigned to it with one each). Time comes from the
// window's TimerService, so tests drive it with a virtual clock.
//
// The first timer decides the period: a second start() while running swaps the task (the next tick
// runs the new one) but keeps the period, and adds another delayed run when a delay is given.
class SchedulerX {
public:
    using Task = std::function<void()>;

    SchedulerX();
    ~SchedulerX();
    SchedulerX(const SchedulerX &) = delete;
    SchedulerX &operator=(const SchedulerX &) = delete;

    void start(Task task, int periodMs, std::optional<int> delayMs = std::nullopt);
    // Stops the timer and drops the task; a delayed run still pending is dropped with it, so it can
    // never run a task given by a later start().
    void cancel();

    bool isRunning() const { return m_timer != nullptr; }

private:
    void runCurrentTask();

    Task m_task;
    std::unique_ptr<TimerHandle> m_timer;
    std::vector<std::unique_ptr<TimerHandle>> m_delayedRuns;
    int m_runDepth = 0;
};
