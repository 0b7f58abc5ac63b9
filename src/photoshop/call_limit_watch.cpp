#include "photoshop/call_limit_watch.h"

#include "core/timer_service.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

CallLimitWatch::CallLimitWatch(int limitMs)
    : m_limitMs(std::max(limitMs, 0))
{
}

CallLimitWatch::~CallLimitWatch() = default;

CallLimitWatch::Ticket CallLimitWatch::watch(std::function<void()> overLimit)
{
    m_calls.push_back(Watched{TimerService::instance().nowMs(), std::move(overLimit)});
    // A timer already armed falls due for an older call first, and arms the next one then.
    if (!m_timer)
        arm(m_limitMs);
    return std::prev(m_calls.end());
}

void CallLimitWatch::release(Ticket ticket)
{
    m_calls.erase(ticket);
    // The timer is left to fall due, and finds nothing then: calls that follow one another arm it
    // once a limit, not once each (a timer started and stopped for each made them some 4 µs slower).
}

void CallLimitWatch::arm(qint64 inMs)
{
    m_timer = TimerService::instance().start(int(std::max<qint64>(inMs, 0)), false, [this] { onTimer(); });
}

void CallLimitWatch::onTimer()
{
    const qint64 now = TimerService::instance().nowMs();
    std::vector<std::function<void()>> due;
    std::optional<qint64> nextInMs;
    for (Watched &call : m_calls) {
        if (!call.overLimit)
            continue;
        const qint64 leftMs = call.startMs + m_limitMs - now;
        if (leftMs > 0) {
            nextInMs = leftMs;
            break;
        }
        due.push_back(std::exchange(call.overLimit, {}));
    }
    // The timer that runs this is let go here; it allows that.
    if (nextInMs)
        arm(*nextInMs);
    else
        m_timer.reset();
    // Run last: what they do may end their calls, and so change the list.
    for (const auto &overLimit : due)
        overLimit();
}
