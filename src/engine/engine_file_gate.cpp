/*
 * Decides which local files may be read or written, and turns an allowed picture file into base64.
 * Picked files and read requests go through the same link resolution, so m_picked holds canonical
 * paths and a pick matches through whichever link it is reached. readPicture asks mayRead first,
 * then reads and decodes in awaited steps, and a failure at any step fills only the refusal.
 */
#include "engine/engine_file_gate.h"

#include "engine/engine_picture_io.h"
#include "model/export_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace {

// The path with every link resolved; empty when it does not exist.
QString resolved(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

std::optional<QByteArray> readCapped(const QString &path)
{
    QFile file(path);
    // A file of exactly maxFileBytes passes; one byte more is refused before anything is read.
    if (!file.open(QIODevice::ReadOnly) || file.size() > EngineFileGate::maxFileBytes)
        return std::nullopt;
    return file.read(EngineFileGate::maxFileBytes + 1);
}

} // namespace

EngineFileGate::EngineFileGate(QStringList roots)
    : m_roots(std::move(roots))
{
}

void EngineFileGate::allowPicked(const QString &path)
{
    // A path that does not exist resolves to nothing and is not remembered, so the file must exist
    // when it is picked.
    const QString real = resolved(path);
    if (!real.isEmpty())
        m_picked.insert(real);
}

bool EngineFileGate::mayRead(const QString &path) const
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return false;
    const QString real = resolved(path);
    if (real.isEmpty() || !QFileInfo(real).isFile())
        return false;
    if (m_picked.contains(real))
        return true;
    for (const QString &root : m_roots) {
        const QString realRoot = QFileInfo(root).canonicalFilePath();
        // The added slash keeps siblings out: with the root /data/app, /data/app/a.png passes and
        // /data/app2/a.png does not. A root that does not exist must be skipped, as its empty path
        // would leave a bare slash that every absolute Unix path starts with.
        if (!realRoot.isEmpty() && real.startsWith(realRoot + QLatin1Char('/')))
            return true;
    }
    return false;
}

// Picked files count for nothing here: only the roots permit writing.
bool EngineFileGate::mayWriteIn(const QString &folder) const
{
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
        return false;
    for (const QString &root : m_roots)
        if (ExportFolder::liesInside(folder, root))
            return true;
    return false;
}

QCoro::Task<EngineFileGate::Read> EngineFileGate::readPicture(QString path) const
{
    Read read;
    if (!mayRead(path)) {
        read.refusal = QStringLiteral("not a picture file of this program: ") + path;
        co_return read;
    }
    QFuture<std::optional<QByteArray>> reading = QtConcurrent::run(readCapped, path);
    std::optional<QByteArray> bytes = co_await reading;
    if (!bytes) {
        read.refusal = QStringLiteral("the picture cannot be read: ") + path;
        co_return read;
    }
    auto encoding = EnginePictureIO::pictureBase64(std::move(*bytes));
    read.base64 = co_await encoding;
    if (!read.base64)
        read.refusal = QStringLiteral("not a picture: ") + path;
    co_return read;
}
