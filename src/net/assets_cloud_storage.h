#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// The file utilities of a window: downloads into files, small text files, deletion and folder
// copies. Errors are logged and answered as false or nothing, except folder copies, whose errors
// reach the caller.
class AssetsCloudStorage {
public:
    AssetsCloudStorage();
    virtual ~AssetsCloudStorage() = default;

    // The "Download" folder of the application-support folder.
    const QString &downloadPath() const { return m_downloadPath; }

    // Downloads `url` to dir/name (creating dir); true when the whole file arrived. A failed
    // download leaves no file behind and an earlier file of that name untouched.
    QCoro::Task<bool> downloadFile(QString url, QString dir, QString name);
    // True also when there was nothing to delete.
    QCoro::Task<bool> deleteFile(QString path);
    // Nothing when the file is missing (silently) or unreadable (logged).
    QCoro::Task<std::optional<QString>> readFromLocal(QString path);
    // Replaces dir/name atomically, flushed to disk; true when the file exists afterwards.
    QCoro::Task<bool> writeStringToLocal(QString dir, QString name, QString text);
    // Copies the files and folders directly in `source` into `target`, recursively; other entries
    // (links) are skipped. Throws std::runtime_error on a failed copy.
    void copyFolderSync(const QString &source, const QString &target);
    // The same copy on a worker thread: the export of a large picture takes far longer than a
    // frame. Its failure is thrown from the awaiting coroutine.
    static QCoro::Task<> copyFolder(QString source, QString target);

private:
    void init();

    QString m_downloadPath;
};
