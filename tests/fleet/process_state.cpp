/*
 * Reads the process's state from its stat file under /proc, counting a file that cannot be opened
 * as ended.
 */
#include "process_state.h"

#include <QFile>

bool processEnded(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The name stands in parentheses and may itself contain ')' or spaces, so the last ')' ends
    // it; the state letter follows after one space.
    const qsizetype afterName = line.lastIndexOf(')');
    return afterName > 0 && line.mid(afterName + 2, 1) == "Z";
}
