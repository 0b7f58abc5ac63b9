/*
 * Stores JSON on disk so that a reader sees a whole file or a reported status. update() ties the
 * parts together: under the lock it reads the old object, lets the caller edit it in memory and
 * replaces the file in one step. read() sorts what it finds into four statuses, and update()
 * chooses by them whether to keep the old content or start from an empty object.
 */
#include "core/json_file.h"

#include "core/json_reader.h"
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
    // Writes are buffered, so a full disk may show only at flush(), which also hands the bytes to
    // the system for the fsync below. Cancelling leaves the old file untouched.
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

ReadResult read(const QString &path, qint64 maxBytes)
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
    // A long file is refused by its size, before any of it is read; the read takes no more than the
    // size said, so a file that grows meanwhile costs no more either.
    const qint64 size = file.size();
    QByteArray bytes;
    if (size <= maxBytes) {
        // The spare byte reveals growth: with maxBytes 10 and a size of 10, up to 11 bytes are
        // read, and an 11th means refusal.
        bytes.resize(size + 1);
        bytes.truncate(qMax<qint64>(file.read(bytes.data(), bytes.size()), 0));
    }
    if (size > maxBytes || bytes.size() > maxBytes) {
        result.status = ReadStatus::Damaged;
        result.tooLarge = true;
        result.error = QStringLiteral("the file is longer than %1 bytes").arg(maxBytes);
        return result;
    }
    if (bytes.trimmed().isEmpty()) {
        result.status = ReadStatus::Empty;
        return result;
    }
    JsonReader::Reading reading = JsonReader::readText(bytes);
    result.value = std::move(reading.value);
    result.error = std::move(reading.error);
    result.tooLarge = reading.tooLarge;
    // A JSON null is a valid value and gives Ok; a discarded value marks a failed parse.
    result.status = result.value.is_discarded() ? ReadStatus::Damaged : ReadStatus::Ok;
    return result;
}

QString moveAside(const QString &path)
{
    // The milliseconds keep earlier copies apart, and QFile::rename refuses to replace an existing
    // file.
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
    // Missing and Empty match neither branch below, so the edit starts from {}.
    Json object = Json::object();
    if (current.status == ReadStatus::Ok && current.value.is_object()) {
        object = std::move(current.value);
    } else if (current.status == ReadStatus::Damaged
               || (current.status == ReadStatus::Ok && !current.value.is_object())) {
        moveAside(path);
    }
    change(object);
    QString error;
    // dump() throws on a text that is not UTF-8, before anything is written here, so `change` must
    // store valid UTF-8.
    if (!writeAtomic(path, QByteArray::fromStdString(object.dump()), &error)) {
        LogX::e(QStringLiteral("文件写入失败：") + path + QStringLiteral(" | e = ") + error);
        return false;
    }
    return true;
}

} // namespace JsonFile
