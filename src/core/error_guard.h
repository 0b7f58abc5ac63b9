#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>

// Every callback that the event loop runs for program logic (bus subscribers, page handlers, timer
// slots, detached coroutines) runs inside this guard. A failure is turned into a text and handed to
// the window's error handler, and the window keeps running: no exception ever crosses the loop.
namespace ErrorGuard {

using Handler = std::function<void(const QString &report)>;

// The window's error handler. Until one is installed, reports go to the log.
void setHandler(Handler handler);
void resetHandler();

// The window name used in reports ("MainWindow", "SubWindow").
void setWindowName(const QString &name);
QString windowName();

// "PlatformError(<window>): \n<error>: \n<trace>", the text the usage log receives.
QString formatReport(const QString &error, const QString &trace = {});

// The text of the exception in flight (call from a catch block).
QString describeCurrentException();

// Runs `fn`; a failure is reported, never rethrown. `where` names the caller in the report.
void run(const char *where, const std::function<void()> &fn);

// Starts a coroutine detached from its caller; a failure inside it is reported like in run().
void spawn(const char *where, std::function<QCoro::Task<>()> fn);

// How many coroutines started by spawn() have not ended yet: a closing window lets them end
// before its process quits.
int running();

// Reports a failure found by other means (a caught exception_ptr, a failed task).
void report(const char *where, std::exception_ptr error);

} // namespace ErrorGuard
