/*
 * Catches what callbacks and detached coroutines throw and turns it into a text. run(), spawn()
 * and report() all end in deliver(), which adds the window name and gives the report to the
 * installed handler, or else to the log. Handler, window name and coroutine count are process-wide
 * and have no lock here.
 */
#include "core/error_guard.h"

#include "core/log_x.h"
#include "core/service_registry.h"

#include <stdexcept>

namespace {

// Built on first use, so a failure reported during static initialisation finds a valid, empty
// handler.
ErrorGuard::Handler &installedHandler()
{
    static ErrorGuard::Handler handler;
    return handler;
}

QString &currentWindowName()
{
    static QString name = QStringLiteral("MainWindow");
    return name;
}

void deliver(const char *where, const QString &error)
{
    const QString report = ErrorGuard::formatReport(error, QString::fromUtf8(where));
    if (auto &handler = installedHandler()) {
        try {
            handler(report);
            return;
        } catch (...) {
            // A broken handler must not take the window down; fall through to the log.
        }
    }
    LogX::e(report);
}

int &runningCount()
{
    static int count = 0;
    return count;
}

// Counts one detached coroutine for as long as its frame lives.
struct RunningMark {
    RunningMark() { ++runningCount(); }
    ~RunningMark() { --runningCount(); }
    RunningMark(const RunningMark &) = delete;
    RunningMark &operator=(const RunningMark &) = delete;
};

// `fn` is held by value in this coroutine's frame: the coroutine it returns may use the lambda's
// captures after a suspension, so the lambda must live until that coroutine ends.
QCoro::Task<> guarded(const char *where, std::function<QCoro::Task<>()> fn)
{
    // Declared outside the try block, so the coroutine still counts as running while its failure
    // is being delivered.
    const RunningMark mark;
    try {
        co_await fn();
    } catch (...) {
        deliver(where, ErrorGuard::describeCurrentException());
    }
}

} // namespace

namespace ErrorGuard {

void setHandler(Handler handler)
{
    installedHandler() = std::move(handler);
}

void resetHandler()
{
    installedHandler() = nullptr;
}

void setWindowName(const QString &name)
{
    currentWindowName() = name;
}

QString windowName()
{
    return currentWindowName();
}

QString formatReport(const QString &error, const QString &trace)
{
    QString cleanTrace = trace;
    cleanTrace.remove(QLatin1Char('#'));
    return QStringLiteral("PlatformError(") + currentWindowName() + QStringLiteral("): \n") + error
        + QStringLiteral(": \n") + cleanTrace;
}

QString describeCurrentException()
{
    try {
        // Rethrows the exception in flight to sort it by type; with none in flight this ends the
        // program.
        throw;
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (const QString &text) {
        return text;
    } catch (const char *text) {
        return QString::fromUtf8(text);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

void run(const char *where, const std::function<void()> &fn)
{
    try {
        fn();
    } catch (...) {
        deliver(where, describeCurrentException());
    }
}

// QCoro tasks start at once, so `fn` runs on the caller's stack up to its first suspension.
void spawn(const char *where, std::function<QCoro::Task<>()> fn)
{
    // The returned task may be dropped: a running QCoro task finishes on its own and frees itself.
    guarded(where, std::move(fn));
}

int running()
{
    return runningCount();
}

void report(const char *where, std::exception_ptr error)
{
    if (!error)
        return;
    try {
        std::rethrow_exception(error);
    } catch (...) {
        deliver(where, describeCurrentException());
    }
}

} // namespace ErrorGuard
