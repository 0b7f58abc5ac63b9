#include "model/export_folder.h"

#include "core/app_paths.h"
#include "core/json_file.h"
#include "core/log_x.h"

#include <QFile>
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
    QFile file(path);
    if (!file.exists())
        return read;
    if (!file.open(QIODevice::ReadOnly)) {
        read.error = file.errorString();
        return read;
    }
    const QByteArray bytes = file.readAll();
    Json value;
    try {
        value = Json::parse(bytes.constBegin(), bytes.constEnd());
    } catch (const std::exception &e) {
        read.error = QString::fromUtf8(e.what());
        return read;
    }
    if (!value.is_object() && !value.is_null()) {
        read.error = QStringLiteral("the geometry file holds neither an object nor null");
        return read;
    }
    read.config = PSConfig::fromJson(value);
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
