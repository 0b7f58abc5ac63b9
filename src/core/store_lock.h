#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QLockFile;

// The lock file beside a store ("<store>.lock", in QLockFile's format) under which the windows'
// processes reload, change and save the store, so that no window's change is lost to another's.
//
// A lock left by a writer that no longer runs is taken over at once. QLockFile recognises a lock
// file that names a process which is gone (on Linux also one that is only a zombie). A writer
// killed between creating the lock file and writing its name into it leaves an empty file that
// names nobody; such a file is taken over when no process holds its native lock and it has stayed
// so for `ownerlessGraceMs`, or was made `ownerlessOldMs` ago. A live writer takes the native lock
// right after it creates the file, but a busy machine can stop it between the two for a time
// slice or more: the grace must outlast any such pause, or two windows would write the store at
// once. A writer killed in that moment is rare enough that the next one may wait a second.
//
// A lock held by a live process is waited for. When the wait runs out the try fails: the caller
// gets false and the log says which store and who held it.
class StoreLock {
public:
    // The wait for a live holder. A window holds a store's lock for one small read and write, so
    // only a stopped or hung process holds it this long.
    static constexpr int waitMs = 5000;
    static constexpr int ownerlessGraceMs = 1000;
    static constexpr int ownerlessOldMs = 1000;

    explicit StoreLock(const QString &storePath);
    ~StoreLock();
    StoreLock(const StoreLock &) = delete;
    StoreLock &operator=(const StoreLock &) = delete;

    // Tries until the lock is had or `timeoutMs` (default: waitBudgetMs()) passed, sleeping the
    // calling thread between tries.
    bool lock(int timeoutMs = -1);
    // The same, but waits on the timer service between tries, so the UI thread runs meanwhile.
    QCoro::Task<bool> lockAsync(int timeoutMs = -1);
    bool isLocked() const { return m_locked; }
    void unlock();

    // The default wait of lock() and lockAsync(): waitMs unless a test set another.
    static int waitBudgetMs();
    static void setWaitBudgetForTests(std::optional<int> ms);

private:
    struct FileIdentity {
        quint64 device = 0;
        quint64 inode = 0;
        bool operator==(const FileIdentity &) const = default;
    };

    // One try without waiting; `nowMs` is the caller's monotonic clock. False also for a failure
    // that waiting cannot mend (no right to create the lock file).
    bool tryLock(qint64 nowMs);
    bool takeOverOwnerless(qint64 nowMs);
    bool canRetry() const;
    int nextPauseMs(qint64 nowMs);
    void reportFailure(qint64 waitedMs) const;
    static std::optional<FileIdentity> unheldLockFile(const QString &lockPath);

    QString m_storePath;
    QString m_lockPath;
    std::unique_ptr<QLockFile> m_lock;
    bool m_locked = false;
    int m_pause = 1;
    // The lock file that names no owner and that no process held when last looked at.
    std::optional<FileIdentity> m_ownerless;
    qint64 m_ownerlessSince = 0;
};
