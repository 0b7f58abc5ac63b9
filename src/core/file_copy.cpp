/*
 * Copies a file in 1 MiB pieces through QSaveFile, whose temporary file takes the target's place
 * only at commit(); returning earlier drops it and keeps the old target.
 */
#include "core/file_copy.h"

#include <QFile>
#include <QSaveFile>

namespace FileCopy {

bool replacing(const QString &source, const QString &target)
{
    QFile in(source);
    QSaveFile out(target);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    constexpr qint64 chunk = 1 << 20;
    while (!in.atEnd()) {
        const QByteArray part = in.read(chunk);
        if (part.isEmpty() || out.write(part) != part.size())
            return false;
    }
    return out.commit();
}

} // namespace FileCopy
