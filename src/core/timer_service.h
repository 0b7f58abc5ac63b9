#pragma once

#include "core/swappable_service.h"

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

protected:
    // Runs `callback` inside the error guard, then emits fired(). The callback may drop this
    // handle (its owner resetting the timer, or going): it runs from a copy, and nothing of the
    // handle is touched once it is gone.
    void fire(const std::function<void()> &callback);
};

// The clock and timers of one window process. Every timer of program logic (polling, schedulers,
// debounces, time-outs) goes through it, so tests install a virtual clock (setInstance) and move
// time by hand; the built-in one runs on real time.
class TimerService : public SwappableService<TimerService> {
public:
    virtual ~TimerService() = default;

    virtual qint64 nowMs() const = 0;

    // Starts a timer that calls `callback` after `intervalMs` (and every `intervalMs` when
    // `repeat`). The callback runs inside the error guard on the UI thread.
    virtual std::unique_ptr<TimerHandle> start(int intervalMs, bool repeat, std::function<void()> callback) = 0;

    // Completes after `ms`.
    QCoro::Task<> sleep(int ms);

private:
    friend class SwappableService<TimerService>;
    static TimerService &builtIn();
};

// Real time, on QTimer.
class QtTimerService : public TimerService {
public:
    qint64 nowMs() const override;
    std::unique_ptr<TimerHandle> start(int intervalMs, bool repeat, std::function<void()> callback) override;
};
