#include "core/scheduler_x.h"

#include "core/log_x.h"
#include "core/timer_service.h"

SchedulerX::SchedulerX() = default;
SchedulerX::~SchedulerX() = default;

void SchedulerX::start(Task task, int periodMs, std::optional<int> delayMs)
{
    LogX::i(QStringLiteral("开始任务调度！"));
    m_task = std::move(task);
    // Delayed runs that already fired are let go here, not from their own callback.
    std::erase_if(m_delayedRuns, [](const std::unique_ptr<TimerHandle> &run) { return !run->isActive(); });
    TimerService &timers = TimerService::instance();
    if (delayMs)
        m_delayedRuns.push_back(timers.start(*delayMs, false, [this] { runCurrentTask(); }));
    if (!m_timer)
        m_timer = timers.start(periodMs, true, [this] { runCurrentTask(); });
}

void SchedulerX::cancel()
{
    // A task often cancels its own scheduler (the polled job finished): the timer that is calling
    // it must then outlive the call, so it is stopped now and deleted once the loop is back.
    auto retire = [this](std::unique_ptr<TimerHandle> handle) {
        if (!handle)
            return;
        handle->stop();
        if (m_runDepth > 0)
            handle.release()->deleteLater();
    };
    retire(std::move(m_timer));
    for (std::unique_ptr<TimerHandle> &run : m_delayedRuns)
        retire(std::move(run));
    m_delayedRuns.clear();
    m_task = nullptr;
    LogX::i(QStringLiteral("取消任务调度！"));
}

void SchedulerX::runCurrentTask()
{
    // Looked up at each run: the task may have been swapped or cleared since the timer started.
    if (m_task) {
        const Task task = m_task;
        ++m_runDepth;
        try {
            task();
        } catch (...) {
            --m_runDepth;
            throw;
        }
        --m_runDepth;
    }
}
