#include "core/json_file.h"

#include "core/log_x.h"
#include "core/store_lock.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace JsonFile {

bool writeAtomic(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
#ifdef Q_OS_UNIX
    // The rename must not reach the disk before the data does.
    ::fsync(file.handle());
#endif
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

ReadResult read(const QString &path)
{
    ReadResult result;
    QFile file(path);
    if (!file.exists())
        return result;
    if (!file.open(QIODevice::ReadOnly)) {
        result.status = ReadStatus::Damaged;
        result.error = file.errorString();
        return result;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.trimmed().isEmpty()) {
        result.status = ReadStatus::Empty;
        return result;
    }
    try {
        result.value = Json::parse(bytes.constBegin(), bytes.constEnd());
        result.status = ReadStatus::Ok;
    } catch (const std::exception &e) {
        result.status = ReadStatus::Damaged;
        result.error = QString::fromUtf8(e.what());
    }
    return result;
}

QString moveAside(const QString &path)
{
    const QString aside = path + QStringLiteral(".bad-") + QString::number(QDateTime::currentMSecsSinceEpoch());
    if (!QFile::rename(path, aside)) {
        LogX::e(QStringLiteral("无法移走损坏的文件：") + path);
        return {};
    }
    LogX::w(QStringLiteral("损坏的文件已移到：") + aside);
    return aside;
}

bool update(const QString &path, const std::function<void(Json &object)> &change)
{
    StoreLock lock(path);
    if (!lock.lock())
        return false;
    ReadResult current = read(path);
    Json object = Json::object();
    if (current.status == ReadStatus::Ok && current.value.is_object()) {
        object = std::move(current.value);
    } else if (current.status == ReadStatus::Damaged
               || (current.status == ReadStatus::Ok && !current.value.is_object())) {
        moveAside(path);
    }
    change(object);
    QString error;
    if (!writeAtomic(path, QByteArray::fromStdString(object.dump()), &error)) {
        LogX::e(QStringLiteral("文件写入失败：") + path + QStringLiteral(" | e = ") + error);
        return false;
    }
    return true;
}

} // namespace JsonFile
