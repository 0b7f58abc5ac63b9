/*
 * Runs timers on QTimer and builds an awaitable sleep from a single-shot one. Each timeout goes
 * through TimerHandle::fire, which runs the callback first and then emits fired(), the signal
 * sleep() waits for.
 */
#include "core/timer_service.h"

#include "core/error_guard.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcorosignal.h>

namespace {

class QtTimerHandle : public TimerHandle {
public:
    QtTimerHandle(int intervalMs, bool repeat, std::function<void()> callback)
        : m_callback(std::move(callback))
    {
        m_timer.setSingleShot(!repeat);
        m_timer.setInterval(intervalMs);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { fire(m_callback); });
        m_timer.start();
    }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
    std::function<void()> m_callback;
};

} // namespace

void TimerHandle::fire(const std::function<void()> &callback)
{
    const QPointer<TimerHandle> alive(this);
    if (callback) {
        // `callback` refers to the handle's own member, which dies with the handle; the copy keeps
        // the captures alive until the run ends.
        const std::function<void()> running = callback;
        ErrorGuard::run("timer", running);
    }
    if (alive)
        emit fired();
}

TimerService &TimerService::builtIn()
{
    static QtTimerService real;
    return real;
}

QCoro::Task<> TimerService::sleep(int ms)
{
    // Held in the coroutine frame until the wait ends; with no callback, fire() goes straight to
    // the signal.
    auto handle = start(ms, false, nullptr);
    co_await qCoro(handle.get(), &TimerHandle::fired);
}

qint64 QtTimerService::nowMs() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

std::unique_ptr<TimerHandle> QtTimerService::start(int intervalMs, bool repeat, std::function<void()> callback)
{
    return std::make_unique<QtTimerHandle>(intervalMs, repeat, std::move(callback));
}

#include "moc_timer_service.cpp"
