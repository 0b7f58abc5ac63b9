#include "core/event_bus.h"

#include "core/error_guard.h"

#include <QMetaObject>

#include <algorithm>

void Subscription::cancel()
{
    if (m_state)
        m_state->active = false;
}

bool Subscription::isActive() const
{
    return m_state && m_state->active;
}

EventBus &EventBus::instance()
{
    static EventBus *bus = new EventBus;
    return *bus;
}

std::size_t EventBus::activeSubscriptionCount() const
{
    return std::count_if(m_subscribers.begin(), m_subscribers.end(),
                         [](const Subscriber &s) { return s.state->active; });
}

void EventBus::enqueue(std::type_index type, std::shared_ptr<const void> event)
{
    m_queue.push_back(Pending{type, std::move(event), m_nextSerial - 1});
    scheduleFlush();
}

Subscription EventBus::add(std::type_index type, std::function<void(const void *)> deliver)
{
    auto state = std::make_shared<Subscription::State>();
    m_subscribers.push_back(Subscriber{type, m_nextSerial++, state, std::move(deliver)});
    return Subscription(state);
}

void EventBus::scheduleFlush()
{
    if (m_flushScheduled)
        return;
    m_flushScheduled = true;
    QMetaObject::invokeMethod(this, &EventBus::flush, Qt::QueuedConnection);
}

void EventBus::flush()
{
    m_flushScheduled = false;
    // Only what is queued now; events posted by subscribers wait for the next turn, so a
    // subscriber that posts in reply to every event cannot starve the rest of the window.
    std::size_t count = m_queue.size();
    while (count-- > 0 && !m_queue.empty()) {
        Pending pending = std::move(m_queue.front());
        m_queue.pop_front();
        // Index loop: a subscriber may subscribe others while we iterate.
        for (std::size_t i = 0; i < m_subscribers.size(); ++i) {
            if (m_subscribers[i].serial > pending.lastSerial)
                break;
            if (m_subscribers[i].type != pending.type || !m_subscribers[i].state->active)
                continue;
            auto deliver = m_subscribers[i].deliver;
            ErrorGuard::run("event bus subscriber", [&] { deliver(pending.event.get()); });
        }
    }
    std::erase_if(m_subscribers, [](const Subscriber &s) { return !s.state->active; });
    if (!m_queue.empty())
        scheduleFlush();
}

#include "moc_event_bus.cpp"
