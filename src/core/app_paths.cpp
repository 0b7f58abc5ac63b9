#include "core/app_paths.h"

#include "core/log_x.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

constexpr QFileDevice::Permissions userOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
    | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

QString fromEnv(const char *name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

// The data folder holds the preferences, the login secrets and the exports. One made before with
// looser rights (by an older version, a restored backup, by hand) is closed to other users too.
void keepPrivate(const QString &path)
{
    if (!(QFile::permissions(path) & others))
        return;
    if (QFile::setPermissions(path, userOnly))
        LogX::w(QStringLiteral("the data folder %1 was open to other users: now only its owner may enter it").arg(path));
    else
        LogX::e(QStringLiteral("the data folder %1 is open to other users and cannot be closed").arg(path));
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
    QFile::setPermissions(path, userOnly);
    return true;
}

QString applicationSupportDir()
{
    QString dir = fromEnv("PIXVANE_DATA_DIR");
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (ensureDir(dir))
        keepPrivate(dir);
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
