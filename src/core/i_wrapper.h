#pragma once

#include "core/event_bus.h"

#include <map>
#include <string>
#include <typeinfo>
#include <vector>

// Holds the bus subscriptions of one page logic object so that they end together with the page:
// at release() or, at the latest, when the object is destroyed (a subscriber that outlived its
// object would run on freed memory at the next event).
class IWrapper {
public:
    IWrapper() = default;
    IWrapper(const IWrapper &) = delete;
    IWrapper &operator=(const IWrapper &) = delete;
    virtual ~IWrapper();

    template<typename T>
    Subscription registerEvent(std::function<void(const T &)> callback)
    {
        Subscription sub = registerGlobalEvent<T>(std::move(callback));
        m_subscriptions[typeid(T).name()].push_back(sub);
        return sub;
    }

    // Cancels every filed subscription and forgets them.
    virtual void unregisterAllEvents();
    virtual void release();

    std::size_t subscriptionCount() const;

private:
    void cancelAll();

    std::map<std::string, std::vector<Subscription>> m_subscriptions;
};
