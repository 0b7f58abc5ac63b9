#include "core/store_lock.h"

#include "core/log_x.h"
#include "core/timer_service.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QThread>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Longest pause between two tries: other windows hold these locks for a few milliseconds, and
// QLockFile's own waiting starts near 100 ms.
constexpr int maxPauseMs = 20;

std::optional<int> &budgetOverride()
{
    static std::optional<int> ms;
    return ms;
}

} // namespace

StoreLock::StoreLock(const QString &storePath)
    : m_storePath(storePath)
    , m_lockPath(storePath + QStringLiteral(".lock"))
    , m_lock(std::make_unique<QLockFile>(m_lockPath))
{
    // A lock file whose owner cannot be checked (written on another host) is old after this.
    m_lock->setStaleLockTime(10000);
}

StoreLock::~StoreLock()
{
    unlock();
}

int StoreLock::waitBudgetMs()
{
    return budgetOverride().value_or(waitMs);
}

void StoreLock::setWaitBudgetForTests(std::optional<int> ms)
{
    budgetOverride() = ms;
}

bool StoreLock::lock(int timeoutMs)
{
    const int budget = timeoutMs < 0 ? waitBudgetMs() : timeoutMs;
    QElapsedTimer clock;
    clock.start();
    while (!tryLock(clock.elapsed())) {
        if (!canRetry() || clock.elapsed() >= budget) {
            reportFailure(clock.elapsed());
            return false;
        }
        QThread::msleep(nextPauseMs(clock.elapsed()));
    }
    return true;
}

QCoro::Task<bool> StoreLock::lockAsync(int timeoutMs)
{
    const int budget = timeoutMs < 0 ? waitBudgetMs() : timeoutMs;
    const qint64 start = TimerService::instance().nowMs();
    auto elapsed = [start] { return TimerService::instance().nowMs() - start; };
    while (!tryLock(elapsed())) {
        if (!canRetry() || elapsed() >= budget) {
            reportFailure(elapsed());
            co_return false;
        }
        co_await TimerService::instance().sleep(nextPauseMs(elapsed()));
    }
    co_return true;
}

void StoreLock::unlock()
{
    if (m_locked)
        m_lock->unlock();
    m_locked = false;
}

bool StoreLock::tryLock(qint64 nowMs)
{
    if (m_locked)
        return true;
    // QLockFile itself takes over a lock file that names a process which is gone.
    m_locked = m_lock->tryLock(0);
    if (!m_locked && m_lock->error() == QLockFile::LockFailedError && takeOverOwnerless(nowMs))
        m_locked = m_lock->tryLock(0);
    return m_locked;
}

bool StoreLock::canRetry() const
{
    return m_lock->error() == QLockFile::LockFailedError;
}

int StoreLock::nextPauseMs(qint64 nowMs)
{
    int pause = m_pause;
    m_pause = std::min(m_pause * 2, maxPauseMs);
    // An ownerless lock file is looked at again as soon as its grace is over.
    if (m_ownerless)
        pause = std::clamp(int(m_ownerlessSince + ownerlessGraceMs - nowMs), 1, pause);
    return pause;
}

bool StoreLock::takeOverOwnerless(qint64 nowMs)
{
    qint64 pid = 0;
    QString host, app;
    const std::optional<FileIdentity> unheld =
        m_lock->getLockInfo(&pid, &host, &app) ? std::nullopt : unheldLockFile(m_lockPath);
    const bool seenBefore = unheld && unheld == m_ownerless;
    if (!seenBefore) {
        m_ownerless = unheld;
        m_ownerlessSince = nowMs;
    }
    if (!unheld)
        return false;
    // The file's time comes from the wall clock and is coarse, so it counts only once it is old.
    const qint64 ageMs = QFileInfo(m_lockPath).lastModified().msecsTo(QDateTime::currentDateTime());
    if (nowMs - m_ownerlessSince < ownerlessGraceMs && ageMs < ownerlessOldMs)
        return false;
    // The guard QLockFile itself takes before it removes a stale lock file, so two writers never
    // remove one another's new lock. Under it, the file must still be the one judged above.
    QLockFile guard(m_lockPath + QStringLiteral(".rmlock"));
    if (!guard.tryLock(0) || m_lock->getLockInfo(&pid, &host, &app) || unheldLockFile(m_lockPath) != m_ownerless)
        return false;
    m_ownerless.reset();
    if (!m_lock->removeStaleLockFile())
        return false;
    LogX::w(QStringLiteral("已接管未写完的文件锁（写入者已退出）：") + m_lockPath);
    return true;
}

std::optional<StoreLock::FileIdentity> StoreLock::unheldLockFile(const QString &lockPath)
{
#ifdef Q_OS_UNIX
    // A live writer holds flock() on its lock file from before it writes its name into it; the
    // kernel drops that lock when the writer dies.
    const int fd = ::open(QFile::encodeName(lockPath).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<FileIdentity> identity;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        ::flock(fd, LOCK_UN);
        identity = FileIdentity{quint64(st.st_dev), quint64(st.st_ino)};
    }
    ::close(fd);
    return identity;
#else
    // The writer keeps its lock file open without shared deletion, so removeStaleLockFile()
    // fails while it runs.
    return QFileInfo::exists(lockPath) ? std::optional<FileIdentity>(FileIdentity{}) : std::nullopt;
#endif
}

void StoreLock::reportFailure(qint64 waitedMs) const
{
    QString reason;
    qint64 pid = 0;
    QString host, app;
    switch (m_lock->error()) {
    case QLockFile::PermissionError:
        reason = QStringLiteral("no right to create the lock file");
        break;
    case QLockFile::LockFailedError:
        reason = m_lock->getLockInfo(&pid, &host, &app)
            ? QStringLiteral("held by process %1 (%2 on %3)").arg(pid).arg(app, host)
            : QStringLiteral("held by a process that has not named itself");
        break;
    default:
        reason = QStringLiteral("the lock file could not be created");
        break;
    }
    LogX::e(QStringLiteral("无法锁定文件：") + m_storePath + QStringLiteral(" | e = ") + reason
            + QStringLiteral(", gave up after %1 ms").arg(waitedMs));
}
