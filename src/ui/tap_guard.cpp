#include "ui/tap_guard.h"

#include "core/timer_service.h"

#include <QVariant>
#include <QWidget>

namespace {

// Kept on the top-level widget, so that each window (and each test's window) has its own.
constexpr const char *lastTapProperty = "pixvaneLastTapMs";

} // namespace

namespace TapGuard {

bool accept(QWidget *widget)
{
    QWidget *window = widget ? widget->window() : nullptr;
    if (!window)
        return false;
    const qint64 now = TimerService::instance().nowMs();
    const QVariant last = window->property(lastTapProperty);
    if (last.isValid() && now - last.toLongLong() < intervalMs)
        return false;
    window->setProperty(lastTapProperty, now);
    return true;
}

} // namespace TapGuard
