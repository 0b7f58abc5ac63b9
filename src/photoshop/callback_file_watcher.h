#pragma once

#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

// Tells the commands of one window soon after their callback file may have changed: created,
// written in place, or replaced by a rename. A file need not exist yet; its folder must.
//
// One watcher serves every command of the window and lives as long as its client: closing a
// watcher's kernel instance holds the UI thread for several milliseconds (the kernel waits out a
// grace period), more than the answer's whole round trip. Each command's watch ends with it.
class CallbackFileWatcher : public QObject {
public:
    class Watch;

    CallbackFileWatcher();
    ~CallbackFileWatcher() override;

    // Calls `changed` from the event loop after changes to `filePath` or its folder, until the
    // returned watch is destroyed. Changes that arrive together give one call, so a reader never
    // runs inside another.
    std::unique_ptr<Watch> watch(const QString &filePath, std::function<void()> changed);

private:
    struct Entry;

    void onFolderChanged(const QString &folder);
    void onFileChanged(const QString &file);
    void notify(const std::shared_ptr<Entry> &entry);
    void watchFileIfPresent(const QString &file);
    void retain(const QString &path, bool isFile);
    void release(const QString &path, bool isFile);
    void remove(const Entry *entry);

    QFileSystemWatcher m_watcher;
    QHash<QString, int> m_users;  // watched path -> commands that need it
    QList<std::shared_ptr<Entry>> m_entries;
};

// One command's watch; destroying it ends the calls. It may outlive its watcher.
class CallbackFileWatcher::Watch {
public:
    Watch(CallbackFileWatcher *owner, std::shared_ptr<Entry> entry);
    ~Watch();
    Watch(const Watch &) = delete;
    Watch &operator=(const Watch &) = delete;

private:
    QPointer<CallbackFileWatcher> m_owner;
    std::shared_ptr<Entry> m_entry;
};
