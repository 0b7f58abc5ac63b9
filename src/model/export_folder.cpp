/*
 * Names, creates and checks the export folder of a generation, and reads and writes its geometry
 * file. pathFor only builds the path as text, and getOutputFolder makes it on disk. liesInside
 * compares the cleaned paths as text and then again with links resolved, because a link below the
 * root can lead out of it.
 */
#include "model/export_folder.h"

#include "core/app_paths.h"
#include "core/json_file.h"
#include "core/log_x.h"
#include "core/timer_service.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

namespace {

// `path` (clean and absolute) as the system will resolve it: its deepest existing part with every
// link resolved, followed by the parts that do not exist yet. Nothing when a part is a link that
// points nowhere, or no part exists.
std::optional<QString> resolvedPath(const QString &path)
{
    QString existing = path;
    QStringList missing;
    // Walks up until a part exists. For /a/b/c with only /a present, missing becomes b, c and
    // existing ends as /a.
    while (!QFileInfo::exists(existing)) {
        const QFileInfo part(existing);
        // exists() follows links, so a link whose target is gone arrives here as not existing and
        // must be told apart from a folder still to be made.
        if (part.isSymLink())
            return std::nullopt;
        const QString parent = part.absolutePath();
        // A root is its own parent; without this test a path on a missing drive would loop
        // forever.
        if (parent == existing)
            return std::nullopt;
        missing.prepend(part.fileName());
        existing = parent;
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    if (canonical.isEmpty())
        return std::nullopt;
    return QDir::cleanPath(QDir(canonical).filePath(missing.join(QLatin1Char('/'))));
}

bool isUnder(const QString &path, const QString &root)
{
    // The added slash keeps /export2 from passing as a child of /export; /export itself fails too.
    return path.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

} // namespace

QString ExportFolder::pathFor(const QString &supportDir, const QString &pid)
{
    QString base = supportDir;
    base.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return base + QStringLiteral("/export/") + pid + QLatin1Char('/');
}

QString ExportFolder::newGenerationId(const QString &previous)
{
    qint64 now = TimerService::instance().nowMs();
    // With the clock at 1000, a previous id of 1000 gives 1001 and one of 1005 gives 1006, so ids
    // keep rising. Text that is not a number converts to 0.
    if (previous.toLongLong() >= now)
        now = previous.toLongLong() + 1;
    return QString::number(now);
}

QString ExportFolder::getOutputFolder(const QString &pid)
{
    const QString path = pathFor(AppPaths::applicationSupportDir(), pid);
    if (!QFileInfo::exists(path))
        AppPaths::ensureDir(path);
    return path;
}

bool ExportFolder::liesInside(const QString &folder, const QString &root)
{
    QString path = folder;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QDir::isRelativePath(path) || QDir::isRelativePath(root))
        return false;
    // Must come before cleanPath, which would fold the ".." parts away and hide them from this
    // test.
    const QStringList parts = path.split(QLatin1Char('/'));
    if (parts.contains(QStringLiteral(".")) || parts.contains(QStringLiteral("..")))
        return false;
    const QString cleanRoot = QDir::cleanPath(root);
    const QString cleanPath = QDir::cleanPath(path);
    if (!isUnder(cleanPath, cleanRoot))
        return false;
    const std::optional<QString> resolvedRoot = resolvedPath(cleanRoot);
    const std::optional<QString> resolved = resolvedPath(cleanPath);
    // Both sides are resolved, so a root that is itself reached through a link still matches its
    // own children.
    return resolvedRoot && resolved && isUnder(*resolved, *resolvedRoot);
}

ExportFolder::ConfigRead ExportFolder::getPSConfig(const QString &path)
{
    ConfigRead read;
    JsonFile::ReadResult file = JsonFile::read(path);
    switch (file.status) {
    // Not an error: config stays empty and failed() is false, which tells a missing file from a
    // damaged one.
    case JsonFile::ReadStatus::Missing:
        return read;
    case JsonFile::ReadStatus::Empty:
        read.error = QStringLiteral("the geometry file is empty");
        return read;
    case JsonFile::ReadStatus::Damaged:
        read.error = file.error;
        return read;
    case JsonFile::ReadStatus::Ok:
        break;
    }
    if (!file.value.is_object() && !file.value.is_null()) {
        read.error = QStringLiteral("the geometry file holds neither an object nor null");
        return read;
    }
    read.config = PSConfig::fromJson(file.value);
    return read;
}

bool ExportFolder::saveConfig(const QString &path, const PSConfig &config)
{
    QString error;
    if (!JsonFile::writeAtomic(path, QByteArray::fromStdString(config.toJson().dump()), &error)) {
        LogX::e(error);
        return false;
    }
    return true;
}
