/*
 * Sends named calls to other windows without waiting, and handles the calls that arrive here. An
 * incoming call is looked up in a table of answers shared by the whole process; without an entry
 * it becomes an event on the bus and the caller receives null.
 */
#include "fleet/multi_window_tools.h"

#include "core/error_guard.h"
#include "core/event_bus.h"
#include "core/global_events.h"
#include "core/log_x.h"
#include "fleet/window_fleet.h"
#include "platform/startup_trace.h"

#include <QHash>

namespace {

// Built on first use, so answers can be registered before or after the handler is installed.
QHash<QString, MultiWindowTools::Answer> &answers()
{
    static QHash<QString, MultiWindowTools::Answer> table;
    return table;
}

} // namespace

void MultiWindowTools::sendEventToMain(const QString &method, Json args)
{
    ErrorGuard::spawn("call main window", [method, args]() -> QCoro::Task<> {
        co_await WindowFleet::invokeMethod(0, method, args);
    });
}

void MultiWindowTools::callWindow(int windowId, const QString &method, Json args)
{
    ErrorGuard::spawn("window call", [windowId, method, args]() -> QCoro::Task<> {
        try {
            co_await WindowFleet::invokeMethod(windowId, method, args);
        } catch (...) {
            // The failure ends here as a debug line and does not reach the guard around the
            // spawned task.
            LogX::d(QStringLiteral("窗口 %1 未收到 %2：").arg(windowId).arg(method) + ErrorGuard::describeCurrentException());
        }
    });
}

void MultiWindowTools::installBusHandler()
{
    WindowFleet::setMethodHandler([](MethodCall call, int fromWindowId) -> QCoro::Task<Json> {
        StartupTrace::record("windowCall", Json{{"from", fromWindowId},
                                                {"method", call.method.toStdString()},
                                                {"arguments", call.arguments}});
        // An unknown method yields an empty function, which tests false. The local copy keeps the
        // callable alive while its coroutine is suspended, even if the table entry is replaced
        // meanwhile.
        if (const Answer answer = answers().value(call.method)) {
            auto answering = answer(call.arguments);
            co_return co_await answering;
        }
        OnMultiWindowEvent event{fromWindowId, call.method, std::nullopt};
        if (!call.arguments.is_null())
            event.arguments = call.arguments;
        sendEvent(std::move(event));
        co_return Json();
    });
}

void MultiWindowTools::answer(const QString &method, Answer answer)
{
    answers().insert(method, std::move(answer));
}
