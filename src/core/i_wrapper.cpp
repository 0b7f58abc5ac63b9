/*
 * Ends a page's bus subscriptions through one shared routine, which empties the map, so a repeated
 * call finds nothing left to cancel.
 */
#include "core/i_wrapper.h"

IWrapper::~IWrapper()
{
    // Not the virtual unregisterAllEvents(): derived overrides are out of reach during
    // destruction.
    cancelAll();
}

void IWrapper::unregisterAllEvents()
{
    cancelAll();
}

void IWrapper::cancelAll()
{
    for (auto &[type, subs] : m_subscriptions) {
        for (Subscription &sub : subs)
            sub.cancel();
    }
    m_subscriptions.clear();
}

void IWrapper::release()
{
    unregisterAllEvents();
}

std::size_t IWrapper::subscriptionCount() const
{
    std::size_t count = 0;
    for (const auto &[type, subs] : m_subscriptions)
        count += subs.size();
    return count;
}
