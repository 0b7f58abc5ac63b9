/*
 * Keeps each cut in its own file: magic, version, width and height, then the raw pixels. The file
 * name is derived from the poster's stamp and the window's size, so a changed poster misses its
 * old entry, which stays on disk. load() returns nothing for an entry it cannot accept, and the
 * caller cuts the poster again. Both methods must agree on the layout; raise `version` when it
 * changes.
 */
#include "app/splash_poster_cache.h"

#include "core/app_paths.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

constexpr quint32 magic = 0x50585350; // "PXSP"
constexpr quint32 version = 1;
// The cut is kept in the format the window paints fastest; any other is converted first.
constexpr QImage::Format keptFormat = QImage::Format_ARGB32_Premultiplied;

// Empty when the poster does not exist, which makes entryPath() empty and both load() and store()
// give up.
QByteArray sourceStamp(const QString &poster)
{
    const QFileInfo info(poster);
    if (!info.exists())
        return {};
    return QFile::encodeName(info.absoluteFilePath()) + '|' + QByteArray::number(info.size()) + '|'
        + QByteArray::number(info.lastModified().toMSecsSinceEpoch());
}

} // namespace

SplashPosterCache::SplashPosterCache(QString folder)
    : m_folder(std::move(folder))
{
}

QString SplashPosterCache::entryPath(const QString &poster, QSize size) const
{
    const QByteArray stamp = sourceStamp(poster);
    if (stamp.isEmpty())
        return {};
    const QByteArray key = QCryptographicHash::hash(stamp, QCryptographicHash::Sha1).toHex().left(16);
    // The name carries the window's size, not the cut's: a 750 x 1440 poster covering a 400 x 600
    // window is cut to 400 x 768 but filed under 400x600.
    return m_folder + QStringLiteral("/splash_%1_%2x%3.raw").arg(QString::fromLatin1(key)).arg(size.width()).arg(size.height());
}

std::optional<QImage> SplashPosterCache::load(const QString &poster, QSize size) const
{
    const QString path = entryPath(poster, size);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QDataStream in(&file);
    quint32 readMagic = 0, readVersion = 0;
    qint32 width = 0, height = 0;
    in >> readMagic >> readVersion >> width >> height;
    // Checked before the image is allocated, so a damaged header cannot demand a huge one. At
    // 16384 x 16384 with 4 bytes a pixel the data is 1 GiB, which still fits the int cast below.
    if (in.status() != QDataStream::Ok || readMagic != magic || readVersion != version || width <= 0 || height <= 0
        || width > 16384 || height > 16384)
        return std::nullopt;
    QImage cut(width, height, keptFormat);
    if (cut.isNull())
        return std::nullopt;
    const qint64 bytes = cut.sizeInBytes();
    // The rest of the file must match exactly: a 400 x 768 cut needs 1,228,800 bytes after the
    // 16-byte header. A shorter or longer file is refused before reading.
    if (file.size() - file.pos() != bytes || in.readRawData(reinterpret_cast<char *>(cut.bits()), int(bytes)) != bytes)
        return std::nullopt;
    return cut;
}

bool SplashPosterCache::store(const QString &poster, QSize size, const QImage &cut) const
{
    const QString path = entryPath(poster, size);
    // The cache lies in the data folder beside the preferences and the secrets: like everything
    // the program makes there, it is the user's alone.
    if (path.isEmpty() || cut.isNull() || !AppPaths::ensureDir(m_folder))
        return false;
    // The header does not record the format, so load() relies on this conversion.
    const QImage kept = cut.convertToFormat(keptFormat);
    // Writes to a temporary file that replaces the entry on commit(); a failure before that leaves
    // the earlier entry intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Set before any pixels are written, so they are never in a file with wider permissions.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QDataStream out(&file);
    out << magic << version << qint32(kept.width()) << qint32(kept.height());
    out.writeRawData(reinterpret_cast<const char *>(kept.constBits()), int(kept.sizeInBytes()));
    // After a stream error commit() is not called, and the temporary file is discarded.
    return out.status() == QDataStream::Ok && file.commit();
}
