/*
 * Funnels three triggers, construction, window activation and the refresh_engine_connect message,
 * into read(). That starts a coroutine which asks the manager, stores the entry, traces it and
 * emits currentRead(). Until the first read ends, current() is empty.
 */
#include "app/main_engine_watch.h"

#include "core/error_guard.h"
#include "core/global_events.h"
#include "core/json.h"
#include "engine/ai_engine_manager.h"
#include "platform/startup_trace.h"

#include <QEvent>
#include <QWidget>

MainEngineWatch::MainEngineWatch(std::shared_ptr<AIEngineManager> engines, QWidget *window)
    : QObject(window)
    , m_engines(std::move(engines))
    , m_window(window)
{
    window->installEventFilter(this);
    m_calls = registerGlobalEvent<OnMultiWindowEvent>([this](const OnMultiWindowEvent &event) {
        if (event.method == QLatin1String("refresh_engine_connect"))
            read("refresh_engine_connect");
    });
    read("start");
}

MainEngineWatch::~MainEngineWatch()
{
    m_calls.cancel();
}

bool MainEngineWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::WindowActivate)
        read("focus");
    // The activation is only observed: the base class's answer lets it travel on to the window.
    return QObject::eventFilter(watched, event);
}

void MainEngineWatch::read(const char *reason)
{
    // The coroutine may outlive this object, so it takes a weak pointer to it, its own share of
    // the manager and a copy of the reason.
    QPointer<MainEngineWatch> self(this);
    const std::shared_ptr<AIEngineManager> engines = m_engines;
    const std::string why = reason;
    ErrorGuard::spawn("main window engine", [self, engines, why]() -> QCoro::Task<> {
        const std::optional<AIEngineItemEntity> entry = co_await engines->getCurrent();
        if (!self)
            co_return;
        // Stored before the signal, so listeners find the new entry in current(). No current
        // engine is stored as an empty value, and traced with an empty id and host.
        self->m_current = entry;
        StartupTrace::record("mainEngine", Json{{"windowId", 0},
                                                {"reason", why},
                                                {"id", entry ? entry->id.toStdString() : std::string()},
                                                {"host", entry ? entry->connectionHost().toStdString() : std::string()}});
        emit self->currentRead();
    });
}
