/*
 * Reads this process's memory figures from Linux's /proc and uses them to measure how far some
 * work raises peak resident memory.
 */
#include "bench_memory.h"

#include <QByteArray>
#include <QFile>
#include <QList>

namespace BenchMemory {

qint64 statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The colon ensures the whole name matches; "VmHWM:  5120 kB" yields 5120.
        if (line.startsWith(field) && line.at(qstrlen(field)) == ':')
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

qint64 peakRiseKb(const std::function<void()> &work)
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        return -1;
    // The write lowered the peak to current usage, so 40000 kB before and a 52000 kB peak give
    // 12000.
    clear.close();
    const qint64 before = statusKb("VmRSS");
    work();
    return statusKb("VmHWM") - before;
}

} // namespace BenchMemory
