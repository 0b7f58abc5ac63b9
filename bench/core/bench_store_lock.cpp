// What the next writer of a store pays for the lock: free, and left behind by a writer that was
// killed while holding it (a complete lock file naming the dead process, and the empty file of a
// writer killed between creating and filling it, just now or a minute ago).
#include "core/store_lock.h"

#include <QDateTime>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// The pid of a process that has ended and been collected.
qint64 deadPid()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

void writeFile(const QString &path, const QByteArray &bytes, int ageSeconds = 0)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(bytes);
    if (ageSeconds > 0)
        file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime);
}

enum class LeftBehind { nothing, completeLockOfADeadWriter, emptyLockJustNow, emptyLockAMinuteAgo };

void BM_NextWriterTakesTheLock(benchmark::State &state)
{
    const auto left = LeftBehind(state.range(0));
    QTemporaryDir dir;
    const QString store = dir.path() + QStringLiteral("/store.json");
    const QByteArray complete = QByteArray::number(deadPid()) + "\nbench_store_lock\n"
        + QSysInfo::machineHostName().toUtf8() + "\n";
    for (auto _ : state) {
        state.PauseTiming();
        if (left == LeftBehind::completeLockOfADeadWriter)
            writeFile(store + QStringLiteral(".lock"), complete);
        else if (left == LeftBehind::emptyLockJustNow)
            writeFile(store + QStringLiteral(".lock"), {});
        else if (left == LeftBehind::emptyLockAMinuteAgo)
            writeFile(store + QStringLiteral(".lock"), {}, 60);
        state.ResumeTiming();
        StoreLock lock(store);
        if (!lock.lock())
            state.SkipWithError("the lock was not taken");
    }
}
BENCHMARK(BM_NextWriterTakesTheLock)
    ->ArgName("left_behind")
    ->Arg(int(LeftBehind::nothing))
    ->Arg(int(LeftBehind::completeLockOfADeadWriter))
    ->Arg(int(LeftBehind::emptyLockJustNow))
    ->Arg(int(LeftBehind::emptyLockAMinuteAgo))
    ->Unit(benchmark::kMillisecond);

} // namespace
