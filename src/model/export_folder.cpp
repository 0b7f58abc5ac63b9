#include "model/export_folder.h"

#include "core/app_paths.h"
#include "core/json_file.h"
#include "core/log_x.h"

#include <QFileInfo>

QString ExportFolder::pathFor(const QString &supportDir, const QString &pid)
{
    QString base = supportDir;
    base.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return base + QStringLiteral("/export/") + pid + QLatin1Char('/');
}

QString ExportFolder::getOutputFolder(const QString &pid)
{
    const QString path = pathFor(AppPaths::applicationSupportDir(), pid);
    if (!QFileInfo::exists(path))
        AppPaths::ensureDir(path);
    return path;
}

ExportFolder::ConfigRead ExportFolder::getPSConfig(const QString &path)
{
    ConfigRead read;
    JsonFile::ReadResult file = JsonFile::read(path);
    switch (file.status) {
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
