#pragma once

#include <QtGlobal>

#include <functional>
#include <list>
#include <memory>

class TimerHandle;

// Ends the calls still under way a fixed time after they began, on one timer of the window's
// timer service that runs while a call is watched and at most one limit past the last. A gRPC
// deadline would do the same, but it arms a timer of gRPC's for every call, on the client and again
// on the server: some 2-4 µs of a 115 µs command round trip on loopback. Watching a call here costs
// a list entry. Used on the UI thread only.
class CallLimitWatch {
public:
    struct Watched {
        qint64 startMs = 0;
        // Empty once it has run.
        std::function<void()> overLimit;
    };
    using Ticket = std::list<Watched>::iterator;

    explicit CallLimitWatch(int limitMs);
    ~CallLimitWatch();
    CallLimitWatch(const CallLimitWatch &) = delete;
    CallLimitWatch &operator=(const CallLimitWatch &) = delete;

    int limitMs() const { return m_limitMs; }

    // Watches a call that begins now: `overLimit` runs once, on a later turn of the event loop, if
    // the call is still watched when the limit has passed.
    Ticket watch(std::function<void()> overLimit);
    // The call has ended: whatever its outcome, it is watched no more.
    void release(Ticket ticket);

private:
    void arm(qint64 inMs);
    void onTimer();

    int m_limitMs;
    // In the order the calls began, which is the order they reach the limit.
    std::list<Watched> m_calls;
    std::unique_ptr<TimerHandle> m_timer;
};
