/*
 * Reads JSON on the calling thread or on a separate pool, and keeps a list of cancel flags so that
 * one call can stop whatever is on that pool. A job's flag is listed before the job is queued and
 * taken off by its worker when the job ends. The list is shared by callers, workers and stopAll,
 * all under one mutex.
 */
#include "core/json_task.h"

#include "core/cancel_flag.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace JsonTask {

namespace {

// The readings on the pool, by the flags that cancel them.
struct InFlight {
    std::mutex mutex;
    std::vector<std::shared_ptr<CancelFlag>> flags;
};

InFlight &inFlight()
{
    static InFlight readings;
    return readings;
}

// Its end (at the process's) waits for what still runs there: readings cancelled at the quit,
// which end within a millisecond.
Q_GLOBAL_STATIC(QThreadPool, readersPool)

QThreadPool *pool()
{
    // The initialiser runs on the first call only. With no application object at that moment it
    // yields false, and the connection is not tried again.
    static const bool quitCancels = [] {
        QCoreApplication *application = QCoreApplication::instance();
        if (!application)
            return false;
        QObject::connect(application, &QCoreApplication::aboutToQuit, application,
                         [] { stopAll(QStringLiteral("the program quits")); });
        return true;
    }();
    Q_UNUSED(quitCancels);
    return readersPool();
}

std::shared_ptr<CancelFlag> enter(const std::shared_ptr<const CancelFlag> &callers)
{
    auto flag = std::make_shared<CancelFlag>(callers);
    InFlight &readings = inFlight();
    const std::lock_guard lock(readings.mutex);
    readings.flags.push_back(flag);
    return flag;
}

void leave(const CancelFlag *flag)
{
    InFlight &readings = inFlight();
    const std::lock_guard lock(readings.mutex);
    const auto at = std::find_if(readings.flags.begin(), readings.flags.end(),
                                 [flag](const std::shared_ptr<CancelFlag> &each) { return each.get() == flag; });
    if (at != readings.flags.end())
        readings.flags.erase(at);
}

} // namespace

QCoro::Task<> run(JsonReader::Limits limits, std::function<void(const JsonReader::Limits &)> work)
{
    // Listed before the job is queued, so stopAll also reaches a job that still waits for a
    // thread.
    const std::shared_ptr<CancelFlag> flag = enter(limits.cancel);
    limits.cancel = flag;
    QFuture<void> done = QtConcurrent::run(
        pool(),
        [](std::function<void(const JsonReader::Limits &)> job, JsonReader::Limits bounds) {
            // Takes the flag off the list on every way out, an exception from the job included.
            // `bounds` outlives the guard and keeps the flag alive until then.
            const auto left = qScopeGuard([&bounds] { leave(bounds.cancel.get()); });
            job(bounds);
            job = nullptr;
        },
        std::move(work), std::move(limits));
    co_await done;
}

QCoro::Task<JsonReader::Reading> read(QByteArray text, JsonReader::Limits limits)
{
    // 262143 bytes are still read here, 262144 go to the pool. A reading made here is not listed,
    // so only the caller's own flag can cancel it.
    if (text.size() < inlineBytes)
        co_return JsonReader::read(text, limits);
    // Shared because std::function needs a copyable callable and the result must outlast it.
    auto reading = std::make_shared<JsonReader::Reading>();
    auto running = run(std::move(limits), [text = std::move(text), reading](const JsonReader::Limits &bounds) mutable {
        *reading = JsonReader::read(text, bounds);
        text = QByteArray();
    });
    co_await running;
    co_return std::move(*reading);
}

void stopAll(const QString &reason)
{
    InFlight &readings = inFlight();
    const std::lock_guard lock(readings.mutex);
    // Only marks the flags; each entry stays listed until its worker leaves.
    for (const std::shared_ptr<CancelFlag> &flag : readings.flags)
        flag->cancel(reason);
}

} // namespace JsonTask
