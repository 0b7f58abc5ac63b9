/*
 * Runs timers on a simulated clock. start() gives the caller a handle to own and lists it by bare
 * pointer; advance() fires the listed timers that fall due. A handle leaves the list as it is
 * destroyed, and the service cuts its link to the handles left when it goes first, so either may
 * outlive the other.
 */
#include "support/virtual_timer_service.h"

#include <QCoreApplication>

#include <algorithm>

class VirtualTimerHandle : public TimerHandle {
public:
    VirtualTimerHandle(VirtualTimerService *owner, qint64 due, int interval, bool repeat, std::function<void()> cb)
        : owner(owner), due(due), interval(interval), repeat(repeat), callback(std::move(cb))
    {
    }
    ~VirtualTimerHandle() override
    {
        if (owner)
            owner->remove(this);
    }
    void stop() override { active = false; }
    bool isActive() const override { return active; }

    // The timer's state moves on before the callback runs, so a callback that stops its own timer
    // has the last word.
    void fireNow()
    {
        // At least one millisecond on: a repeating timer of interval 0 would stay due at the same
        // moment, and advance() would never end.
        if (repeat)
            due += std::max(1, interval);
        else
            active = false;
        fire(callback);
    }

    VirtualTimerService *owner;
    qint64 due;
    int interval;
    bool repeat;
    bool active = true;
    std::function<void()> callback;
};

VirtualTimerService::VirtualTimerService(qint64 startMs)
    : m_now(startMs)
{
}

VirtualTimerService::~VirtualTimerService()
{
    for (auto *timer : m_timers)
        timer->owner = nullptr;
    if (m_installed)
        TimerService::setInstance(nullptr);
}

void VirtualTimerService::install()
{
    TimerService::setInstance(this);
    m_installed = true;
}

std::unique_ptr<TimerHandle> VirtualTimerService::start(int intervalMs, bool repeat, std::function<void()> callback)
{
    ++m_stirs;
    auto handle = std::make_unique<VirtualTimerHandle>(this, m_now + std::max(0, intervalMs), intervalMs, repeat,
                                                       std::move(callback));
    m_timers.push_back(handle.get());
    return handle;
}

void VirtualTimerService::remove(VirtualTimerHandle *handle)
{
    std::erase(m_timers, handle);
}

void VirtualTimerService::endLeftWaits()
{
    advance(60'000);
}

int VirtualTimerService::activeTimerCount() const
{
    return static_cast<int>(std::count_if(m_timers.begin(), m_timers.end(), [](auto *t) { return t->active; }));
}

bool VirtualTimerService::hasTimerDueAt(qint64 dueMs) const
{
    return std::any_of(m_timers.begin(), m_timers.end(), [dueMs](auto *t) { return t->active && t->due == dueMs; });
}

int VirtualTimerService::timersDueAt(qint64 dueMs) const
{
    return static_cast<int>(std::count_if(m_timers.begin(), m_timers.end(), [dueMs](auto *t) { return t->active && t->due == dueMs; }));
}

std::optional<qint64> VirtualTimerService::nextDueMs() const
{
    std::optional<qint64> next;
    for (const auto *t : m_timers)
        if (t->active && (!next || t->due < *next))
            next = t->due;
    return next;
}

void VirtualTimerService::advance(qint64 ms)
{
    const qint64 target = m_now + ms;
    // The search starts afresh after each firing, since a callback may start, stop or destroy
    // timers. From 1000, advance(100) fires a repeating 40 ms timer at 1040 and 1080, leaves it
    // due at 1120 and ends at 1100.
    for (;;) {
        VirtualTimerHandle *next = nullptr;
        for (auto *t : m_timers) {
            // Of timers due at the same moment, the one started first fires first, as the
            // comparison is strict.
            if (t->active && t->due <= target && (!next || t->due < next->due))
                next = t;
        }
        if (!next)
            break;
        // The callback sees its own due time as now, and timers it starts count from there.
        m_now = next->due;
        next->fireNow();
        // Let coroutines resumed by the timer run before the clock moves on.
        QCoreApplication::processEvents();
    }
    m_now = target;
    QCoreApplication::processEvents();
}

void VirtualTimerService::advanceInSteps(qint64 ms, int steps, const std::function<void()> &beforeEach)
{
    const qint64 step = ms / steps;
    for (int i = 1; i <= steps; ++i) {
        beforeEach();
        // 100 ms in 3 steps go as 33, 33 and 34; `steps` must not be 0.
        advance(i < steps ? step : ms - step * (steps - 1));
    }
}
