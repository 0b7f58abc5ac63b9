#include "core/json_file.h"

#include "core/log_x.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>

#include <algorithm>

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

Lock::Lock(const QString &path, int timeoutMs)
    : m_lock(std::make_unique<QLockFile>(path + QStringLiteral(".lock")))
{
    m_lock->setStaleLockTime(10000);
    // QLockFile::tryLock(timeout) sleeps in steps that start near 100 ms; other windows hold these
    // locks for a few milliseconds, so poll in short steps to keep the UI thread responsive.
    QElapsedTimer waited;
    waited.start();
    int pause = 1;
    while (!(m_locked = m_lock->tryLock(0)) && waited.elapsed() < timeoutMs) {
        if (m_lock->error() == QLockFile::PermissionError || m_lock->error() == QLockFile::UnknownError)
            break;
        QThread::msleep(pause);
        pause = std::min(pause * 2, 20);
    }
    if (!m_locked)
        LogX::e(QStringLiteral("无法锁定文件：") + path);
}

Lock::~Lock()
{
    if (m_locked)
        m_lock->unlock();
}

bool Lock::isLocked() const
{
    return m_locked;
}

bool update(const QString &path, const std::function<void(Json &object)> &change)
{
    Lock lock(path);
    if (!lock.isLocked())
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
