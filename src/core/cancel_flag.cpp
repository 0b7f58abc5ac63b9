/*
 * Lets one thread set a flag that others poll without a lock, while the mutex keeps the flag and
 * its reason in step.
 */
#include "core/cancel_flag.h"

CancelFlag::CancelFlag(std::shared_ptr<const CancelFlag> parent)
    : m_parent(std::move(parent))
{
}

void CancelFlag::cancel(const QString &reason)
{
    const std::lock_guard lock(m_mutex);
    // Checked under the lock, so of two threads cancelling together only one sets the reason.
    if (m_cancelled.load(std::memory_order_relaxed))
        return;
    m_reason = reason;
    m_cancelled.store(true, std::memory_order_release);
}

bool CancelFlag::isCancelled() const noexcept
{
    m_looks.fetch_add(1, std::memory_order_relaxed);
    return m_cancelled.load(std::memory_order_acquire) || (m_parent && m_parent->isCancelled());
}

QString CancelFlag::reason() const
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_cancelled.load(std::memory_order_relaxed))
            return m_reason;
    }
    // Its own lock is released by now, so this call never holds the locks of two flags at once.
    return m_parent ? m_parent->reason() : QString();
}
