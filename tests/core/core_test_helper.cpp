// Runs store operations in a process of its own, so tests can have two processes write one file
// or kill a process in the middle of a save or while it holds a store's lock.
#include "core/data_operation.h"
#include "core/json.h"
#include "core/json_task.h"
#include "core/sp.h"
#include "core/store_lock.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

class BigStore : public IDataOperation {
public:
    using IDataOperation::IDataOperation;
    int generation = 0;

protected:
    void init() override { generation = 0; }
    void parseJson(const Json &object) override { generation = object.value("generation", 0); }
    Json toJson() const override
    {
        Json out = Json::object();
        out["generation"] = generation;
        Json list = Json::array();
        for (int i = 0; i < 20000; ++i)
            list.push_back({{"id", i}, {"prompt", "a long prompt text that makes the file big enough"}});
        out["list"] = std::move(list);
        out["end"] = generation;
        return out;
    }
};

// Holds the lock of a store file until a line arrives on stdin, as a window in the middle of a
// save. "empty" leaves the lock file as a writer does between creating it and writing its owner
// into it; "empty-flocked" is that writer a moment later, once it holds the file's native lock.
int holdLock(const QString &path, const QString &form)
{
    const QByteArray lockPath = QFile::encodeName(path + QStringLiteral(".lock"));
    std::optional<StoreLock> lock;
    if (form == QLatin1String("complete")) {
        lock.emplace(path);
        if (!lock->lock())
            return 1;
    } else {
        const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 || (form == QLatin1String("empty-flocked") && ::flock(fd, LOCK_EX | LOCK_NB) != 0))
            return 1;
    }
    std::printf("holding\n");
    std::fflush(stdout);
    char line[64];
    if (!std::fgets(line, sizeof line, stdin))
        return 0;
    if (!lock)
        ::unlink(lockPath.constData());
    return 0;
}

// One reading of `text` on the readers' pool, counted once it ends.
QCoro::Task<> countedReading(QByteArray text, int *ended, int *cancelled)
{
    auto reading = JsonTask::read(std::move(text), {});
    const JsonReader::Reading read = co_await reading;
    ++*ended;
    if (read.cancelled)
        ++*cancelled;
}

// Starts readings of a long text on the readers' pool, far more than it has threads (minutes of
// reading), says "reading", and quits while they run.
int quitWhileReading(QCoreApplication &app)
{
    QByteArray text(64 << 20, ' ');
    text[0] = '[';
    text[text.size() - 2] = '1';
    text[text.size() - 1] = ']';
    const int count = 64 * QThread::idealThreadCount();
    int ended = 0;
    int cancelled = 0;
    std::vector<QCoro::Task<>> readings;
    for (int i = 0; i < count; ++i)
        readings.push_back(countedReading(text, &ended, &cancelled));
    text = QByteArray();
    std::printf("reading\n");
    std::fflush(stdout);
    QTimer::singleShot(100, &app, &QCoreApplication::quit);
    const int code = app.exec();
    // Every reading ends, cancelled by the quit, and hands its refusal back, as in a window whose
    // coroutines still wait for theirs.
    while (ended < count)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return cancelled == count ? code : 3;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args[1] == "sp-set") {
        // Two helpers writing at once take turns at the lock, and one may wait through all of the
        // other's writes, each synced to disk: on a busy machine longer than a window's wait. The
        // tests ask whether a write is lost to the other's, not how long the turns take.
        StoreLock::setWaitBudgetForTests(600000);
        SP::init();
        const int count = args[3].toInt();
        int failed = 0;
        for (int i = 0; i < count; ++i) {
            if (!SP::set(args[2] + QString::number(i), QString::number(i))) {
                std::fprintf(stderr, "core_test_helper: %s%d not written\n", qPrintable(args[2]), i);
                ++failed;
            }
        }
        return failed == 0 ? 0 : 1;
    }
    if (args.size() >= 3 && args[1] == "store-loop") {
        BigStore store(args[2]);
        for (;;) {
            ++store.generation;
            store.saveToFile();
            std::printf("saved %d\n", store.generation);
            std::fflush(stdout);
        }
    }
    if (args.size() >= 4 && args[1] == "hold-lock")
        return holdLock(args[2], args[3]);
    if (args.size() >= 2 && args[1] == "json-quit")
        return quitWhileReading(app);
    std::fprintf(stderr, "usage: core_test_helper sp-set <prefix> <count> | store-loop <path>"
                         " | hold-lock <path> complete|empty|empty-flocked | json-quit\n");
    return 2;
}
