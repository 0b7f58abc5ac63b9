#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

// One timer started through the TimerService. Destroying the handle stops the timer.
class TimerHandle : public QObject {
    Q_OBJECT
public:
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

signals:
    void fired();
};

// The clock and timers of one window process. Every timer of program logic (polling, schedulers,
// debounces, time-outs) goes through it, so tests swap in a virtual clock and move time by hand.
class TimerService {
public:
    virtual ~TimerService() = default;

    static TimerService &instance();
    // Replaces the process's timer service (tests); nullptr restores the real one.
    static void setInstance(TimerService *service);

    virtual qint64 nowMs() const = 0;

    // Starts a timer that calls `callback` after `intervalMs` (and every `intervalMs` when
    // `repeat`). The callback runs inside the error guard on the UI thread.
    virtual std::unique_ptr<TimerHandle> start(int intervalMs, bool repeat, std::function<void()> callback) = 0;

    // Completes after `ms`.
    QCoro::Task<> sleep(int ms);
};

// Real time, on QTimer.
class QtTimerService : public TimerService {
public:
    qint64 nowMs() const override;
    std::unique_ptr<TimerHandle> start(int intervalMs, bool repeat, std::function<void()> callback) override;
};
