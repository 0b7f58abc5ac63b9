#pragma once

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <memory>
#include <mutex>

// Asks work running on another thread to end early. The work looks at the flag as it goes (a
// reading every few KB of its text) and ends as a refusal that gives the reason. Once cancelled it
// stays cancelled. A flag may stand under another (a request's under its window's): it counts as
// cancelled when either is.
class CancelFlag {
public:
    explicit CancelFlag(std::shared_ptr<const CancelFlag> parent = {});

    // `reason` says who cancelled ("the window closed"); the first reason given stays.
    void cancel(const QString &reason);
    bool isCancelled() const noexcept;
    // How many times isCancelled() was asked: how closely the work running on another thread
    // watches the flag, which bounds how long it runs on once cancelled.
    qint64 looks() const noexcept { return m_looks.load(std::memory_order_relaxed); }
    // Why it was cancelled (its own reason, else its parent's); empty while it is not.
    QString reason() const;

private:
    std::shared_ptr<const CancelFlag> m_parent;
    std::atomic<bool> m_cancelled = false;
    mutable std::atomic<qint64> m_looks = 0;
    mutable std::mutex m_mutex;
    QString m_reason;
};
