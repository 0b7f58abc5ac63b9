// The wait for a command's answer in the callback file, on a virtual clock: the test writes the
// file as the plug-in (or another writer) would.
#include "core/json.h"
#include "support/test_support.h"
#include "support/virtual_timer_service.h"

#include "photoshop/callback_waiter.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The default tag for a wait. Files written with time_1 or time_2 play the answers to other
// commands.
const QString tag = QStringLiteral("time_1000000");

// Builds a complete answer as compact JSON. The text ends in its closing brace, so cutting off
// even the last byte leaves JSON that cannot be parsed, which the partial-write test relies on.
QByteArray callbackFile(int code, const QString &answerTag)
{
    return QByteArray::fromStdString(Json{{"code", code}, {"msg", "m"}, {"callback_tag", answerTag.toStdString()}}.dump());
}

// The plug-in writes the callback file in place.
void writeInPlace(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Truncate empties the file first, so a shorter answer leaves no tail of an older one behind.
    // A failed ASSERT returns from this helper alone, not from the calling test.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Other writers replace it by a rename.
void replaceByRename(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // QSaveFile writes to a temporary file, and only commit() renames it over the path. A reader
    // therefore sees the old content or the new, never a half.
    ASSERT_TRUE(file.commit());
}

class CallbackWaiterTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        clock.install();
        callbackPath = folder.filePath(QStringLiteral("runCallback.json"));
    }

    // One wait of the waiter; `answer` is set once it ends.
    struct Wait {
        // Empty both before the end and after a wait that ended without an answer, so tests check
        // `finished` first.
        std::optional<PSCmdResponseEntity> answer;
        bool finished = false;
        std::unique_ptr<QCoro::Task<>> running;
    };

    // A member, not a lambda: a coroutine lambda's captures die with the lambda object.
    static QCoro::Task<> waitInto(CallbackWaiter &waiter, QString path, QString answerTag, Wait &wait)
    {
        wait.answer = co_await waiter.wait(std::move(path), std::move(answerTag));
        wait.finished = true;
    }

    // Starts waiting for `answerTag`; the poll runs at once.
    void start(Wait &wait, const QString &answerTag = tag)
    {
        // The reset must come before the task is made: a QCoro task runs at once up to its first
        // suspension and may already write into `wait`, which a later reset would wipe.
        wait = Wait{};
        wait.running = std::make_unique<QCoro::Task<>>(waitInto(waiter, callbackPath, answerTag, wait));
    }

    // Moves virtual time first, then drains the event loop, so that work queued by a fired timer
    // is done before the test checks its result.
    void advance(qint64 ms)
    {
        clock.advance(ms);
        TestSupport::drainEvents();
    }

    // Gives the watcher time to see a change that must not end the wait.
    static bool endsSoon(const Wait &wait)
    {
        // The virtual clock stands still here, so no poll can come due and only the file watch
        // could end the wait.
        return TestSupport::waitUntil([&] { return wait.finished; }, 100);
    }

    QTemporaryDir folder;
    // Members are destroyed in reverse order: the wait and the waiter go before the clock and the
    // folder they use.
    VirtualTimerService clock;
    CallbackWaiter waiter;
    QString callbackPath;
    Wait wait;
};

} // namespace

TEST_F(CallbackWaiterTest, anAnswerWrittenJustBeforeTheLimitIsTaken)
{
    start(wait);
    EXPECT_EQ(clock.activeTimerCount(), 1);
    advance(34900);
    EXPECT_FALSE(wait.finished);
    // Written at 34.9 s of virtual time; the step to 35.0 s must still deliver it.
    writeInPlace(callbackPath, callbackFile(1, tag));
    advance(100);
    ASSERT_TRUE(wait.finished);
    ASSERT_TRUE(wait.answer.has_value());
    EXPECT_EQ(wait.answer->code, 1);
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST_F(CallbackWaiterTest, withoutAnAnswerTheWaitEndsAfter35Seconds)
{
    start(wait);
    advance(35000);
    // At exactly 35.0 s the wait is still open. It has to end by 35.2 s, with the local code -2001
    // rather than an empty answer.
    EXPECT_FALSE(wait.finished);
    advance(200);
    ASSERT_TRUE(wait.finished);
    EXPECT_EQ(wait.answer, PSCmdResponseEntity::local(-2001));
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST_F(CallbackWaiterTest, anAnswerAlreadyThereIsTakenWithoutWaitingForAPoll)
{
    writeInPlace(callbackPath, callbackFile(-1002, tag));
    start(wait);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return wait.finished; }, 30000));
    EXPECT_EQ(wait.answer->code, -1002);
}

TEST_F(CallbackWaiterTest, anOlderAnswerInTheFolderIsNeverTaken)
{
    // time_1 is also the beginning of time_1000000, so comparing tags by prefix would take this
    // answer by mistake.
    writeInPlace(callbackPath, callbackFile(1, QStringLiteral("time_1")));
    start(wait);
    advance(10000);
    EXPECT_FALSE(wait.finished);
    writeInPlace(callbackPath, callbackFile(-1003, tag));
    advance(200);
    ASSERT_TRUE(wait.finished);
    EXPECT_EQ(wait.answer->code, -1003);
}

TEST_F(CallbackWaiterTest, aPartlyWrittenAnswerMeansNotYet)
{
    start(wait);
    const QByteArray full = callbackFile(1, tag);
    // An empty file, the opening brace alone, the first half, and everything but the closing
    // brace. The four steps of 400 ms stay far below the 35 s limit.
    for (const QByteArray &part : {QByteArray(), full.left(1), full.left(full.size() / 2), full.chopped(1)}) {
        writeInPlace(callbackPath, part);
        advance(400);
        EXPECT_FALSE(wait.finished) << part.constData();
    }
    writeInPlace(callbackPath, full);
    advance(200);
    ASSERT_TRUE(wait.finished);
    EXPECT_EQ(wait.answer->code, 1);
}

TEST_F(CallbackWaiterTest, anUnreadableCallbackFileAnswersNothing)
{
    start(wait);
    QDir().mkpath(callbackPath);  // a folder where the file should be cannot be read
    advance(200);
    ASSERT_TRUE(wait.finished);
    // Unlike a half-written file, which keeps the wait going, an unreadable path ends it early and
    // with no value, not with -2001.
    EXPECT_FALSE(wait.answer.has_value());
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST_F(CallbackWaiterTest, anAnswerIsReadAsSoonAsItIsWrittenWithoutWaitingForAPoll)
{
    struct Case {
        const char *name;
        std::function<void(const QString &, const QByteArray &)> write;
        bool olderAnswerFirst;
    };
    const Case cases[] = {
        {"written in place into a new file", writeInPlace, false},
        {"written in place over an older answer", writeInPlace, true},
        {"renamed into the folder", replaceByRename, false},
        {"renamed over an older answer", replaceByRename, true},
    };
    const qint64 frozenAt = clock.nowMs();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the full answer of the previous case, which has the same tag and would end the
        // next wait at once.
        QFile::remove(callbackPath);
        if (c.olderAnswerFirst)
            writeInPlace(callbackPath, callbackFile(1, QStringLiteral("time_1")));
        start(wait);
        const QByteArray full = callbackFile(1, tag);
        // What the poll ignores, the watcher ignores too.
        c.write(callbackPath, callbackFile(-1003, QStringLiteral("time_2")));
        EXPECT_FALSE(endsSoon(wait));
        c.write(callbackPath, full.left(full.size() / 2));
        EXPECT_FALSE(endsSoon(wait));
        c.write(callbackPath, full);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return wait.finished; }, 30000));
        ASSERT_TRUE(wait.answer.has_value());
        EXPECT_EQ(wait.answer->code, 1);
        EXPECT_EQ(clock.activeTimerCount(), 0);
    }
    // Virtual time never moved, so no answer above can be owed to a later poll.
    EXPECT_EQ(clock.nowMs(), frozenAt);
}

TEST_F(CallbackWaiterTest, twoWaitsInOneFolderEachReadTheirOwnAnswer)
{
    Wait first, second;
    start(first, QStringLiteral("time_10"));
    start(second, QStringLiteral("time_11"));
    EXPECT_EQ(clock.activeTimerCount(), 2);

    writeInPlace(callbackPath, callbackFile(-1002, QStringLiteral("time_11")));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return second.finished; }, 30000));
    EXPECT_EQ(second.answer->code, -1002);
    // The file now holds the other wait's answer, which must leave this one running.
    EXPECT_FALSE(first.finished);
    // The first wait still watches the folder after the second one's watch ended: only the
    // folder tells of a new file.
    QFile::remove(callbackPath);
    EXPECT_FALSE(endsSoon(first));
    writeInPlace(callbackPath, callbackFile(1, QStringLiteral("time_10")));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return first.finished; }, 30000));
    EXPECT_EQ(first.answer->code, 1);
}

TEST_F(CallbackWaiterTest, aWaitThatOutlivesItsWaiterEndsQuietly)
{
    auto shortLived = std::make_unique<CallbackWaiter>();
    Wait orphan;
    orphan.running = std::make_unique<QCoro::Task<>>(waitInto(*shortLived, callbackPath, tag, orphan));
    // The waiter goes while its wait is still pending, so the wait may not depend on the waiter's
    // own members afterwards.
    shortLived.reset();
    writeInPlace(callbackPath, callbackFile(1, tag));
    advance(200);
    ASSERT_TRUE(orphan.finished);
    EXPECT_EQ(orphan.answer->code, 1);
}
