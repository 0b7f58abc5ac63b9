/*
 * Runs the file side of a JSON store whose content is handled by the virtual init(), parseJson()
 * and toJson(). The public calls take a StoreLock on the store's path and then hand over to
 * readLocked(), changeLocked() or writeLocked(), which take no lock themselves. A change goes
 * read, change, write under one lock, so it is applied to the newest file. Loading alone goes on
 * when the lock is not had.
 */
#include "core/data_operation.h"

#include "core/json_file.h"
#include "core/log_x.h"
#include "core/store_lock.h"
#include "core/string_extensions.h"

#include <QDir>
#include <QFileInfo>

IDataOperation::IDataOperation(QString filePath)
    : m_filePath(std::move(filePath))
{
}

namespace {

// The lock file sits beside the store, so its folder must exist before the lock is taken. Like
// writeFile(), only the last missing level is created.
bool ensureParentFolder(const QString &path)
{
    const QString parent = QFileInfo(path).absolutePath();
    if (QFileInfo::exists(parent) || QDir().mkdir(parent))
        return true;
    LogX::e(QStringLiteral("文件写入失败：") + path + QStringLiteral(" | e = cannot create folder ") + parent);
    return false;
}

} // namespace

qint64 IDataOperation::maxFileSize() const
{
    return JsonFile::defaultMaxBytes;
}

bool IDataOperation::saveToFile()
{
    if (!ensureParentFolder(m_filePath))
        return false;
    StoreLock lock(m_filePath);
    if (!lock.lock())
        return false;
    return writeLocked();
}

bool IDataOperation::loadFromFile(bool reload)
{
    if (m_loaded && !reload)
        return true;
    // Saves replace the file by renaming, so a read without the lock still sees a whole file.
    StoreLock lock(m_filePath);
    lock.lock();
    return readLocked();
}

bool IDataOperation::update(const std::function<void()> &change)
{
    return updateIf([&] {
        change();
        return true;
    });
}

bool IDataOperation::updateIf(const std::function<bool()> &change)
{
    if (!ensureParentFolder(m_filePath))
        return false;
    StoreLock lock(m_filePath);
    if (!lock.lock())
        return false;
    return changeLocked(change);
}

// `change` is taken by value so that it lives in the coroutine's frame while the lock is waited
// for; the lock object lives there too, until the save is done.
QCoro::Task<bool> IDataOperation::updateIfAsync(std::function<bool()> change)
{
    if (!ensureParentFolder(m_filePath))
        co_return false;
    StoreLock lock(m_filePath);
    auto locking = lock.lockAsync();
    if (!co_await locking)
        co_return false;
    co_return changeLocked(change);
}

bool IDataOperation::changeLocked(const std::function<bool()> &change)
{
    // The answer is ignored: after a missing or empty file the store holds what init() left, and
    // the change is made on that.
    readLocked();
    if (!change())
        return true;
    return writeLocked();
}

bool IDataOperation::readLocked()
{
    // Set before reading, so a failed read counts as loaded too: a later loadFromFile() without
    // reload answers true and does not touch the disk.
    m_loaded = true;
    JsonFile::ReadResult result = JsonFile::read(m_filePath, maxFileSize());
    // Well-formed JSON that is no object, such as [1, 2], is treated like a damaged file.
    if (result.status == JsonFile::ReadStatus::Damaged
        || (result.status == JsonFile::ReadStatus::Ok && !result.value.is_object())) {
        LogX::e(QStringLiteral("文件读取失败：") + m_filePath + QStringLiteral(" | e = ")
                + (result.error.isEmpty() ? QStringLiteral("not a JSON object") : result.error));
        if (!keepsDamagedFile() || result.tooLarge)
            JsonFile::moveAside(m_filePath);
        damaged();
        return false;
    }
    if (result.status != JsonFile::ReadStatus::Ok || result.value.empty()) {
        init();
        return false;
    }
    try {
        parseJson(result.value);
    } catch (const std::exception &e) {
        // A well-formed file whose values have the wrong types: keep it aside too.
        LogX::e(QStringLiteral("文件读取失败：") + m_filePath + QStringLiteral(" | e = ")
                + QString::fromUtf8(e.what()));
        if (!keepsDamagedFile())
            JsonFile::moveAside(m_filePath);
        damaged();
        return false;
    }
    return true;
}

bool IDataOperation::writeLocked()
{
    std::string text;
    try {
        // Serialised in full before the file is written: dump() throws on text that is not valid
        // UTF-8, and the old file then stays as it was.
        text = toJson().dump();
    } catch (const std::exception &e) {
        LogX::e(QStringLiteral("文件写入失败：") + m_filePath + QStringLiteral(" | e = ")
                + QString::fromUtf8(e.what()));
        return false;
    }
    if (text.empty())
        return false;
    return StringExtensions::writeFile(m_filePath, QString::fromStdString(text));
}
