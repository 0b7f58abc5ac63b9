/*
 * Turns file system notices into queued calls, one pending at most for each watch. Each watch
 * registers its file and its folder in a shared count of users, and the paths go to the single
 * QFileSystemWatcher. A notice is matched to the entries by path, and destroying a Watch takes its
 * entry out and gives both paths back.
 */
#include "photoshop/callback_file_watcher.h"

#include "core/log_x.h"

#include <QFileInfo>
#include <QMetaObject>

// Owned by the list and by its Watch; a queued call holds it only weakly, so it does not keep an
// ended watch alive.
struct CallbackFileWatcher::Entry {
    QString file;
    QString folder;
    std::function<void()> changed;
    bool callPending = false;
};

CallbackFileWatcher::CallbackFileWatcher()
{
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &CallbackFileWatcher::onFolderChanged);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &CallbackFileWatcher::onFileChanged);
}

CallbackFileWatcher::~CallbackFileWatcher() = default;

std::unique_ptr<CallbackFileWatcher::Watch> CallbackFileWatcher::watch(const QString &filePath,
                                                                        std::function<void()> changed)
{
    auto entry = std::make_shared<Entry>();
    entry->file = filePath;
    entry->folder = QFileInfo(filePath).absolutePath();
    entry->changed = std::move(changed);
    m_entries.append(entry);
    // The folder tells of files created or renamed into it; only the file itself tells of a write
    // in place.
    retain(entry->folder, false);
    retain(entry->file, true);
    return std::make_unique<Watch>(this, entry);
}

void CallbackFileWatcher::retain(const QString &path, bool isFile)
{
    // Only the first user adds the path. Two commands in one folder bring its count to 2, and the
    // folder stays watched until both have released it.
    if (m_users[path]++ > 0)
        return;
    if (isFile)
        watchFileIfPresent(path);
    else if (!m_watcher.addPath(path))
        LogX::w(QStringLiteral("cannot watch the export folder, the answer is polled only: ") + path);
}

void CallbackFileWatcher::release(const QString &path, bool isFile)
{
    const auto found = m_users.find(path);
    if (found == m_users.end() || --found.value() > 0)
        return;
    m_users.erase(found);
    // The path may not be watched now: the file may never have appeared, or its watch went when it
    // was deleted.
    if (isFile ? m_watcher.files().contains(path) : m_watcher.directories().contains(path))
        m_watcher.removePath(path);
}

void CallbackFileWatcher::watchFileIfPresent(const QString &file)
{
    // A file replaced by a rename is a new file: its watch went with the old one.
    if (m_users.contains(file) && !m_watcher.files().contains(file) && QFileInfo(file).isFile())
        m_watcher.addPath(file);
}

void CallbackFileWatcher::onFolderChanged(const QString &folder)
{
    for (const std::shared_ptr<Entry> &entry : std::as_const(m_entries)) {
        // Every entry in the folder is told, whichever file changed, so `changed` must cope with
        // finding nothing new.
        if (entry->folder == folder) {
            watchFileIfPresent(entry->file);
            notify(entry);
        }
    }
}

void CallbackFileWatcher::onFileChanged(const QString &file)
{
    // Some programs save by replacing the file, which drops its watch, so it is renewed before the
    // entries are told.
    watchFileIfPresent(file);
    for (const std::shared_ptr<Entry> &entry : std::as_const(m_entries)) {
        if (entry->file == file)
            notify(entry);
    }
}

void CallbackFileWatcher::notify(const std::shared_ptr<Entry> &entry)
{
    if (entry->callPending)
        return;
    entry->callPending = true;
    // Queued, so `changed` cannot start or end a watch while the callers loop over m_entries.
    QMetaObject::invokeMethod(
        this,
        [weak = std::weak_ptr<Entry>(entry)] {
            // The command may have ended since the change was seen.
            if (const auto live = weak.lock()) {
                // Cleared before the call, so a change that arrives during it queues another.
                // `live` keeps the entry, and the function being run, in existence even if the
                // call destroys its own Watch.
                live->callPending = false;
                live->changed();
            }
        },
        Qt::QueuedConnection);
}

void CallbackFileWatcher::remove(const Entry *entry)
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].get() == entry) {
            // Gives back the two counts that watch() took.
            const std::shared_ptr<Entry> gone = m_entries.takeAt(i);
            release(gone->file, true);
            release(gone->folder, false);
            return;
        }
    }
}

CallbackFileWatcher::Watch::Watch(CallbackFileWatcher *owner, std::shared_ptr<Entry> entry)
    : m_owner(owner)
    , m_entry(std::move(entry))
{
}

CallbackFileWatcher::Watch::~Watch()
{
    // Null once the watcher has been destroyed, and its list and counts went with it.
    if (m_owner)
        m_owner->remove(m_entry.get());
}
