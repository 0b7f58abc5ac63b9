#include "platform/startup_trace.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <chrono>

#include <time.h>

namespace {

QString traceFile()
{
    return qEnvironmentVariable("PIXVANE_TRACE_FILE");
}

double cpuClockMs(clockid_t clock)
{
    timespec spent{};
    clock_gettime(clock, &spent);
    return spent.tv_sec * 1000.0 + spent.tv_nsec / 1e6;
}

double wallClockMs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count() / 1000.0;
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

double StartupTrace::nowMs()
{
    return wallClockMs();
}

bool StartupTrace::enabled()
{
    return !traceFile().isEmpty();
}

void StartupTrace::record(const char *event, Json fields)
{
    const QString path = traceFile();
    if (path.isEmpty())
        return;
    Json line{{"event", event}, {"pid", QCoreApplication::applicationPid()}, {"ms", wallClockMs()}};
    if (fields.is_object())
        line.update(fields);
    QFile file(path);
    // Several windows append to one file: one unbuffered write per line keeps lines whole.
    if (file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        file.write(QByteArray::fromStdString(line.dump() + "\n"));
}

Json StartupTrace::centreOf(const QWidget *widget)
{
    if (!widget || !widget->isVisible())
        return nullptr;
    const QPoint centre = widget->mapTo(widget->window(), widget->rect().center());
    return Json::array({centre.x(), centre.y()});
}

void StartupTrace::watchFirstFrame(QWidget *window, Json fields)
{
    if (window && enabled())
        new FirstFrameWatch(window, std::move(fields));
}
