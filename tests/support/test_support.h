#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <functional>
#include <optional>

class I18N;
class QProcess;

namespace TestSupport {

// Runs the event loop until `done` is true or `timeoutMs` passed; answers whether it came true.
// `done` is asked once per turn and may consume what it looks at.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 5000);

// Lets queued work (bus deliveries, page handlers) run.
void drainEvents(int rounds = 5);

// Runs queued work, then lets closed widgets go: outside a running event loop Qt keeps deferred
// deletions until one is asked for.
void settle();

// The data folder of this test process (PIXVANE_DATA_DIR).
QString dataDir();

// Path of a helper program built next to the test programs.
QString helperPath(const QString &name);

// Starts the helper program `name` with `arguments`, waits (minutes at most, for a busy machine)
// until it says `cue`, then up to `endMs` for it to end, and kills it when it has not. Empty when it
// ended in time with exit code 0, else what went wrong: for a helper that quits while its work runs.
QString helperEndsAfterCue(const QString &name, const QStringList &arguments, const QByteArray &cue, int endMs);

// Starts a peer double's program and answers the loopback address ("http://127.0.0.1:<port>") that
// the first line it prints names, or "" when it prints none in time.
QString startDouble(QProcess &program, const QString &path, const QStringList &arguments);

// The files this process holds open inside `folder` (its descriptors, on Linux), a file written
// beside its target without a name among them: a partial download let go leaves none.
QStringList openFilesUnder(const QString &folder);

// Runs a coroutine to its end from plain test code.
template<typename T>
T runTask(QCoro::Task<T> task, int timeoutMs = 10000)
{
    std::optional<T> result;
    std::exception_ptr error;
    bool finished = false;
    auto waiter = [&]() -> QCoro::Task<> {
        try {
            result.emplace(co_await task);
        } catch (...) {
            error = std::current_exception();
        }
        finished = true;
    };
    auto running = waiter();
    waitUntil([&] { return finished; }, timeoutMs);
    if (!finished)
        throw std::runtime_error("task did not finish in time");
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

void runTask(QCoro::Task<> task, int timeoutMs = 10000);

// The texts of a window started in simplified Chinese, from the program's own language files (the
// test program links pixvane::assets): the preferences store is opened afresh and empty.
std::shared_ptr<I18N> freshTexts();

} // namespace TestSupport
