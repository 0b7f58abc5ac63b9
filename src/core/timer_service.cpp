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
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            // The callback may drop this handle (its owner resetting the timer, or going): it
            // runs from a copy, and nothing of the handle is touched once it is gone.
            const QPointer<TimerHandle> alive(this);
            if (m_callback) {
                const std::function<void()> callback = m_callback;
                ErrorGuard::run("timer", callback);
            }
            if (alive)
                emit fired();
        });
        m_timer.start();
    }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
    std::function<void()> m_callback;
};

} // namespace

TimerService &TimerService::builtIn()
{
    static QtTimerService real;
    return real;
}

QCoro::Task<> TimerService::sleep(int ms)
{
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
