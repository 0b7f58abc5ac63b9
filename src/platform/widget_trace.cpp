#include "platform/widget_trace.h"

#include "platform/startup_trace.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QWidget>

#include <time.h>

namespace {

double cpuClockMs(clockid_t clock)
{
    timespec spent{};
    clock_gettime(clock, &spent);
    return spent.tv_sec * 1000.0 + spent.tv_nsec / 1e6;
}

// Watches one view for its first paint, then removes itself. Qt does not paint a widget that its
// opaque children cover, so the paint of any widget inside the view counts.
class FirstFrameWatch : public QObject {
public:
    FirstFrameWatch(QWidget *view, Json fields)
        : QObject(view)
        , m_view(view)
        , m_fields(std::move(fields))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_seen && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget == m_view || m_view->isAncestorOf(widget)) {
                m_seen = true;
                QCoreApplication::instance()->removeEventFilter(this);
                // The frame is on screen once the paint has returned.
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        // The CPU time spent so far tells work from waiting: by the UI thread alone
                        // and by every thread of the process.
                        m_fields["uiThreadCpuMs"] = cpuClockMs(CLOCK_THREAD_CPUTIME_ID);
                        m_fields["processCpuMs"] = cpuClockMs(CLOCK_PROCESS_CPUTIME_ID);
                        StartupTrace::record("firstFrame", m_fields);
                        deleteLater();
                    },
                    Qt::QueuedConnection);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_view;
    Json m_fields;
    bool m_seen = false;
};

} // namespace

Json WidgetTrace::centreOf(const QWidget *widget)
{
    if (!widget || !widget->isVisible())
        return nullptr;
    const QPoint centre = widget->mapTo(widget->window(), widget->rect().center());
    return Json::array({centre.x(), centre.y()});
}

void WidgetTrace::watchFirstFrame(QWidget *window, Json fields)
{
    if (window && StartupTrace::enabled())
        new FirstFrameWatch(window, std::move(fields));
}
