#include "core/app_paths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

QString fromEnv(const char *name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

} // namespace

namespace AppPaths {

bool ensureDir(const QString &path)
{
    QDir dir(path);
    if (dir.exists())
        return true;
    if (!QDir().mkpath(path))
        return false;
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

QString applicationSupportDir()
{
    QString dir = fromEnv("PIXVANE_DATA_DIR");
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    ensureDir(dir);
    return QDir::cleanPath(dir);
}

QString downloadsDir()
{
    QString dir = fromEnv("PIXVANE_DOWNLOAD_DIR");
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return QDir::cleanPath(dir);
}

QString preferencesFile()
{
    return applicationSupportDir() + QStringLiteral("/preferences.json");
}

} // namespace AppPaths
