/*
 * Does a window's disk work behind coroutine calls. Downloading and copyFolder can suspend, while
 * deleting, reading and writing a text contain no co_await, so their disk work is finished on the
 * calling thread before the task is returned. Both folder copies go through one recursive walk
 * that throws at its first failure: directly to the caller, or from the pool as a text that is
 * thrown again.
 */
#include "net/assets_cloud_storage.h"

#include "core/json_file.h"
#include "core/log_x.h"
#include "core/string_extensions.h"
#include "net/download_request.h"
#include "net/netx.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <stdexcept>

namespace {

void copyTree(const QString &source, const QString &target)
{
    if (!QFileInfo::exists(target) && !QDir().mkpath(target))
        throw std::runtime_error("cannot create the folder " + target.toStdString());
    const QFileInfoList entries = QDir(source).entryInfoList(
        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        const QString destination = target + QDir::separator() + entry.fileName();
        // Tested before isDir and isFile, which follow links: a link to a parent folder would
        // otherwise recurse without end.
        if (entry.isSymLink())
            continue;
        if (entry.isDir()) {
            copyTree(entry.filePath(), destination);
        } else if (entry.isFile()) {
            // QFile::copy refuses to overwrite, so an earlier file of that name has to go first.
            if (QFileInfo::exists(destination))
                QFile::remove(destination);
            if (!QFile::copy(entry.filePath(), destination))
                throw std::runtime_error("cannot copy " + entry.filePath().toStdString() + " to "
                                         + destination.toStdString());
        }
    }
}

} // namespace

AssetsCloudStorage::AssetsCloudStorage()
{
    init();
}

void AssetsCloudStorage::init()
{
    m_downloadPath = StringExtensions::getNativePath(QStringLiteral("Download"));
}

QCoro::Task<bool> AssetsCloudStorage::downloadFile(QString url, QString dir, QString name)
{
    if (!QFileInfo::exists(dir))
        QDir().mkpath(dir);
    NetX netx;
    // The sender is a local of this coroutine, so it lives in the frame until the download ends.
    const auto response = co_await netx.download(std::make_shared<DownloadRequest>(url, dir + QLatin1Char('/') + name));
    co_return response.has_value();
}

QCoro::Task<bool> AssetsCloudStorage::deleteFile(QString path)
{
    QFile file(path);
    if (!file.exists())
        co_return true;
    if (!file.remove()) {
        LogX::e(QStringLiteral("文件删除失败：") + path + QStringLiteral(" | e = ") + file.errorString());
        co_return false;
    }
    co_return true;
}

QCoro::Task<std::optional<QString>> AssetsCloudStorage::readFromLocal(QString path)
{
    QFile file(path);
    if (!file.exists())
        co_return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) {
        LogX::e(QStringLiteral("文件读取失败：") + path + QStringLiteral(" | e = ") + file.errorString());
        co_return std::nullopt;
    }
    // An empty file gives an empty string, which callers can tell from the nullopt of a missing
    // one.
    co_return QString::fromUtf8(file.readAll());
}

QCoro::Task<bool> AssetsCloudStorage::writeStringToLocal(QString dir, QString name, QString text)
{
    if (!QFileInfo::exists(dir) && !QDir().mkpath(dir)) {
        LogX::e(QStringLiteral("文件写入失败：") + dir + QStringLiteral(" | e = cannot create the folder"));
        co_return false;
    }
    const QString path = dir + QLatin1Char('/') + name;
    QString error;
    if (!JsonFile::writeAtomic(path, text.toUtf8(), &error)) {
        LogX::e(QStringLiteral("文件写入失败：") + path + QStringLiteral(" | e = ") + error);
        co_return false;
    }
    co_return QFileInfo::exists(path);
}

void AssetsCloudStorage::copyFolderSync(const QString &source, const QString &target)
{
    copyTree(source, target);
}

QCoro::Task<> AssetsCloudStorage::copyFolder(QString source, QString target)
{
    // The failure travels back as a text: an exception does not cross the worker's future.
    QFuture<QString> copying = QtConcurrent::run([source, target] {
        try {
            copyTree(source, target);
            return QString();
        } catch (const std::exception &error) {
            return QString::fromUtf8(error.what());
        }
    });
    // An empty text means the copy succeeded.
    const QString failure = co_await copying;
    if (!failure.isEmpty())
        throw std::runtime_error(failure.toStdString());
}
