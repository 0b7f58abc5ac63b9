#pragma once

#include <QObject>

#include <any>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <typeindex>
#include <vector>

class EventBus;

// The handle of one bus subscription. It stays active until cancelled; dropping the handle does
// not cancel it (page logic keeps its handles and cancels them when the page closes).
class Subscription {
public:
    Subscription() = default;
    void cancel();
    bool isActive() const;

private:
    friend class EventBus;
    struct State {
        bool active = true;
    };
    explicit Subscription(std::shared_ptr<State> state)
        : m_state(std::move(state))
    {
    }
    std::shared_ptr<State> m_state;
};

// The publish/subscribe bus of one window process. post() only queues: subscribers run later on
// the UI thread, in posting order, and only those that existed when the event was posted. Events
// posted by a subscriber are delivered after the ones already queued. A failing subscriber is
// reported to the error guard and the others still run.
class EventBus : public QObject {
    Q_OBJECT
public:
    static EventBus &instance();

    template<typename T>
    void post(T event)
    {
        enqueue(std::type_index(typeid(T)), std::make_shared<const T>(std::move(event)));
    }

    template<typename T>
    Subscription subscribe(std::function<void(const T &)> callback)
    {
        return add(std::type_index(typeid(T)), [cb = std::move(callback)](const void *event) {
            if (cb)
                cb(*static_cast<const T *>(event));
        });
    }

    // Number of events waiting for delivery (tests use it to drain the queue).
    std::size_t pendingCount() const { return m_queue.size(); }

    // Number of subscriptions not cancelled yet (tests check that none is left behind).
    std::size_t activeSubscriptionCount() const;

private:
    struct Subscriber {
        std::type_index type;
        std::uint64_t serial;
        std::shared_ptr<Subscription::State> state;
        std::function<void(const void *)> deliver;
    };
    struct Pending {
        std::type_index type;
        std::shared_ptr<const void> event;
        std::uint64_t lastSerial; // subscribers up to this serial existed when it was posted
    };

    void enqueue(std::type_index type, std::shared_ptr<const void> event);
    Subscription add(std::type_index type, std::function<void(const void *)> deliver);
    void scheduleFlush();
    void flush();

    std::vector<Subscriber> m_subscribers;
    std::deque<Pending> m_queue;
    std::uint64_t m_nextSerial = 1;
    bool m_flushScheduled = false;
};

// Shorthands of the bus of this process.
template<typename T>
void sendEvent(T event)
{
    EventBus::instance().post<T>(std::move(event));
}

template<typename T>
Subscription registerGlobalEvent(std::function<void(const T &)> callback)
{
    return EventBus::instance().subscribe<T>(std::move(callback));
}
