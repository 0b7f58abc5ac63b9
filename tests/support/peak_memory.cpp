#include "support/peak_memory.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <malloc.h>

namespace {

qint64 statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field) && line.size() > qsizetype(qstrlen(field)) && line.at(qstrlen(field)) == ':')
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

} // namespace

namespace PeakMemory {

qint64 riseDuring(const std::function<void()> &work)
{
    // What earlier work freed stays resident in the allocator's heap, and `work` would reuse those
    // pages without a rise: the same read would seem to hold 15 MB alone and nothing after a case
    // that freed as much. Given back to the system first, every page `work` touches is counted,
    // whatever ran before it.
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    clear.close();
    const qint64 before = statusKb("VmRSS");
    work();
    return (statusKb("VmHWM") - before) * 1024;
}

} // namespace PeakMemory
