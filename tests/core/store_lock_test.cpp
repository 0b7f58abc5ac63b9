#include "core/console_storage.h"
#include "core/store_lock.h"

#include "support/test_support.h"
#include "support/virtual_timer_service.h"

#include "lock_holder.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Drives lockAsync() on a virtual clock, one millisecond at a time: the time a try costs is the
// virtual time it took, whatever the machine's load.
class StoreLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock.install();
        ConsoleStorage::shared().clear();
        ConsoleStorage::shared().setEnabled(true);
    }
    void TearDown() override
    {
        ConsoleStorage::shared().setEnabled(false);
        ConsoleStorage::shared().clear();
    }

    QString path() const { return dir.path() + "/store.json"; }

    struct Outcome {
        bool finished = false;
        bool locked = false;
        qint64 spentMs = 0;
    };

    // Starts a try for the lock of `lock` and moves the clock until it ends or `limitMs` passed.
    Outcome tryFor(StoreLock &lock, qint64 limitMs)
    {
        auto outcome = std::make_shared<Outcome>();
        running = [](StoreLock &lock, std::shared_ptr<Outcome> outcome) -> QCoro::Task<> {
            outcome->locked = co_await lock.lockAsync();
            outcome->finished = true;
        }(lock, outcome);
        return moveOn(outcome, limitMs);
    }

    Outcome moveOn(const std::shared_ptr<Outcome> &outcome, qint64 limitMs)
    {
        last = outcome;
        while (!outcome->finished && outcome->spentMs < limitMs) {
            if (eachMs)
                eachMs(outcome->spentMs + 1);
            clock.advance(1);
            ++outcome->spentMs;
        }
        return *outcome;
    }

    // Makes the lock file as old as `ageMs` of the test's clock, for the lock's rule that takes an
    // empty lock file made a second ago: the lock reads the age from the file's time, which the
    // virtual clock does not move. The time is set some seconds ahead besides, so that this
    // process paused by a busy machine between setting it and the lock's look does not age the
    // file either (QLockFile's own rule takes a file whose time is ten seconds off, either way).
    bool dateLockFile(qint64 ageMs) const
    {
        constexpr qint64 pauseRoomMs = 5000;
        QFile file(path() + ".lock");
        return file.open(QIODevice::ReadWrite)
            && file.setFileTime(QDateTime::currentDateTime().addMSecs(pauseRoomMs - ageMs),
                                QFileDevice::FileModificationTime);
    }

    static bool logged(const QString &text)
    {
        for (const LogItem &item : ConsoleStorage::shared().logs()) {
            if (item.message.contains(text))
                return true;
        }
        return false;
    }

    QTemporaryDir dir;
    VirtualTimerService clock;
    QCoro::Task<> running;
    std::shared_ptr<Outcome> last;
    // Runs before each millisecond the clock moves, with the milliseconds spent once it has moved.
    std::function<void(qint64 spentMs)> eachMs;
};

TEST_F(StoreLockTest, aLockLeftByAKilledWriterIsTakenOverWithinTheGrace)
{
    for (const KilledWriter &c : killedWriters()) {
        LockHolder holder(path(), c.form);
        ASSERT_TRUE(holder.holding()) << c.name;
        holder.kill(c.reaped);
        StoreLock lock(path());
        const Outcome outcome = tryFor(lock, StoreLock::waitMs);
        EXPECT_TRUE(outcome.locked) << c.name;
        EXPECT_LE(outcome.spentMs, StoreLock::ownerlessGraceMs + 1) << c.name;
        lock.unlock();
        EXPECT_FALSE(QFile::exists(path() + ".lock")) << c.name;
    }
}

TEST_F(StoreLockTest, anEmptyLockFileLeftLongAgoIsTakenAtTheFirstTry)
{
    QFile left(path() + ".lock");
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    ASSERT_TRUE(left.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    left.close();
    StoreLock lock(path());
    const Outcome outcome = tryFor(lock, StoreLock::waitMs);
    EXPECT_TRUE(outcome.locked);
    EXPECT_EQ(outcome.spentMs, 0);
}

TEST_F(StoreLockTest, aLiveHolderIsWaitedForUntilItLetsGo)
{
    // "empty-flocked": a live writer that has created its lock file and not yet written its name.
    for (const char *form : {"complete", "empty-flocked"}) {
        LockHolder holder(path(), form);
        ASSERT_TRUE(holder.holding()) << form;
        StoreLock lock(path());
        Outcome outcome = tryFor(lock, StoreLock::waitMs - 1000);
        EXPECT_FALSE(outcome.finished) << form;
        holder.release();
        outcome = moveOn(last, outcome.spentMs + 2 * 20);
        EXPECT_TRUE(outcome.locked) << form;
    }
}

// A live writer that the scheduler stopped between creating its lock file and locking it (a busy
// machine's time slice, some milliseconds) keeps its lock: taken from it, two windows would write
// the store at once and one's change would be lost.
TEST_F(StoreLockTest, aWriterPausedBetweenCreatingItsLockFileAndLockingIt_keepsItsLock)
{
    LockHolder holder(path(), "empty");
    ASSERT_TRUE(holder.holding());
    // The writer made its file as the test's clock started, however long this machine takes
    // between its tries: the file is as old as the pause the clock measures.
    ASSERT_TRUE(dateLockFile(0));
    eachMs = [this](qint64 spentMs) { dateLockFile(spentMs); };
    StoreLock lock(path());
    const Outcome outcome = tryFor(lock, 500);
    EXPECT_FALSE(outcome.locked) << "taken from a live writer after " << outcome.spentMs << " ms";
    eachMs = nullptr;
    holder.release();
    EXPECT_TRUE(moveOn(last, outcome.spentMs + 2 * 20).locked);
}

TEST_F(StoreLockTest, aHolderThatOutlastsTheWaitIsReportedToCallerAndLog)
{
    LockHolder holder(path(), "complete");
    ASSERT_TRUE(holder.holding());
    StoreLock lock(path());
    const Outcome outcome = tryFor(lock, 2 * StoreLock::waitMs);
    ASSERT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.locked);
    EXPECT_GE(outcome.spentMs, StoreLock::waitMs);
    EXPECT_TRUE(logged("无法锁定文件：" + path()));
    EXPECT_TRUE(logged(QStringLiteral("held by process %1").arg(holder.pid())));
}

} // namespace
