/*
 * Tests the SP settings store against a real preferences file: its refusals before init(), the way
 * it keeps values as text and converts them on reading, and its behaviour when the file is
 * damaged, shared or locked. Each test starts with the store closed and the file removed, so it
 * has to call init() before it can read or write. reopen() plays a restart: a value read after it
 * came from the file, not from memory. Helper processes play the other windows that write or lock
 * the same file.
 */
#include "core/app_paths.h"
#include "core/console_storage.h"
#include "core/sp.h"
#include "core/store_lock.h"

#include "support/test_support.h"

#include "lock_holder.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

class SpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The store is closed before its file goes, so that the next init() finds no file instead
        // of going on with an earlier test's values. The test of calls before init() needs this
        // closed state as well.
        SP::closeForTests();
        QFile::remove(AppPaths::preferencesFile());
    }
    void TearDown() override
    {
        SP::closeForTests();
        // The wait budget and the console log belong to the whole process. Left as one test set
        // them, they would change how long later tests wait for a lock and what they find in the
        // log.
        StoreLock::setWaitBudgetForTests(std::nullopt);
        ConsoleStorage::shared().setEnabled(false);
        ConsoleStorage::shared().clear();
    }

    static void reopen()
    {
        SP::closeForTests();
        SP::init();
    }
};

TEST_F(SpTest, everyCallBeforeInitFails)
{
    // Written out as try and catch because the text of the error is checked too, which
    // EXPECT_THROW cannot do.
    try {
        SP::get<QString>("lang", "");
        FAIL();
    } catch (const SpNotInitError &e) {
        EXPECT_STREQ(e.what(), "not init, please call await init");
    }
    EXPECT_THROW(SP::set("lang", "en_US"), SpNotInitError);
    EXPECT_THROW(SP::remove("lang"), SpNotInitError);
    EXPECT_THROW(SP::removeAll(), SpNotInitError);
}

TEST_F(SpTest, valuesSurviveARestartAsText)
{
    SP::init();
    EXPECT_TRUE(SP::set("lang", "en_US"));
    EXPECT_TRUE(SP::set("is_hotkey_edit", true));
    EXPECT_TRUE(SP::set("count", 5));
    EXPECT_TRUE(SP::set("ratio", 0.5));
    // The value is beyond the 32-bit range, so it comes back whole only if neither writing nor
    // reading narrows it to an int.
    EXPECT_TRUE(SP::set("forbidden_word_v ", qint64(1733000000000000)));
    reopen();
    EXPECT_EQ(SP::get<QString>("lang", ""), "en_US");
    EXPECT_TRUE(SP::get<bool>("is_hotkey_edit", false));
    // The type a value was written with is not remembered: the int 5 reads back as the text "5" or
    // as 5.0, whichever the caller asks for.
    EXPECT_EQ(SP::get<QString>("count", ""), "5");
    EXPECT_EQ(SP::get<double>("count", 0.0), 5.0);
    EXPECT_EQ(SP::get<double>("ratio", 0.0), 0.5);
    EXPECT_EQ(SP::get<qint64>("forbidden_word_v ", 0), 1733000000000000);
    EXPECT_EQ(SP::get<int>("forbidden_word_v", 7), 7) << "the key with the trailing blank is another key";
}

TEST_F(SpTest, readsTextsAsTheAskedType)
{
    SP::init();
    SP::set("upper", "TRUE");
    SP::set("one", "1");
    SP::set("real", "5.0");
    SP::set("word", "abc");
    SP::set("hex", "0x1F");
    EXPECT_TRUE(SP::get<bool>("upper", false));
    // The key is present, so the default of true plays no part: for a bool the text "1" reads as
    // false, while "TRUE" above reads as true despite its capitals.
    EXPECT_FALSE(SP::get<bool>("one", true));
    // A text with a fraction is refused as an int, not cut down to 5; the same text is a valid
    // double.
    EXPECT_THROW(SP::get<int>("real", 0), SpFormatError);
    EXPECT_EQ(SP::get<double>("real", 0.0), 5.0);
    EXPECT_THROW(SP::get<double>("word", 0.0), SpFormatError);
    // The prefix selects base 16: 1 * 16 + 15 = 31.
    EXPECT_EQ(SP::get<int>("hex", 0), 31);
    EXPECT_EQ(SP::get<QString>("missing", "512_512"), "512_512");
    EXPECT_EQ(SP::get<int>("missing", 3), 3);
}

TEST_F(SpTest, otherNumberTypesFailOnlyWhenTheKeyIsPresent)
{
    SP::init();
    // With no value to convert, the default comes back even for a type the store cannot read. Only
    // a present key leads to SpTypeError.
    EXPECT_EQ(SP::get<float>("absent", 1.5f), 1.5f);
    SP::set("present", "2");
    try {
        SP::get<float>("present", 0.0f);
        FAIL();
    } catch (const SpTypeError &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("调用  of<SP>().get(\"present\")  方法请传入泛型T"));
    }
}

TEST_F(SpTest, removeAndRemoveAll)
{
    SP::init();
    SP::set("a", "1");
    SP::set("b", "2");
    SP::remove("a");
    EXPECT_EQ(SP::get<QString>("a", "gone"), "gone");
    EXPECT_EQ(SP::get<QString>("b", ""), "2");
    SP::removeAll();
    EXPECT_EQ(SP::get<QString>("b", "gone"), "gone");
    // Reading again from the file shows that removeAll() emptied that too, not just the copy in
    // memory.
    reopen();
    EXPECT_EQ(SP::get<QString>("b", "gone"), "gone");
}

TEST_F(SpTest, aWindowDoesNotSeeLaterWritesOfAnotherButKeepsThem)
{
    SP::init();
    SP::set("mine", "1");
    QProcess other;
    other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The helper gets a key prefix and a count, and writes the index as the value: a count of 1
    // gives the key "theirs0" with the text "0".
    other.start(TestSupport::helperPath("core_test_helper"), {"sp-set", "theirs", "1"});
    ASSERT_TRUE(other.waitForFinished(helperWaitMs));
    ASSERT_EQ(other.exitCode(), 0);
    EXPECT_EQ(SP::get<QString>("theirs0", "unseen"), "unseen");
    // This process still has no "theirs0" in its copy. The write must therefore add to what the
    // file holds now; writing out the copy alone would drop the other window's key.
    SP::set("mine2", "2");
    reopen();
    EXPECT_EQ(SP::get<QString>("theirs0", ""), "0");
    EXPECT_EQ(SP::get<QString>("mine", ""), "1");
    EXPECT_EQ(SP::get<QString>("mine2", ""), "2");
}

TEST_F(SpTest, twoProcessesWritingDifferentKeysKeepBoth)
{
    const QString helper = TestSupport::helperPath("core_test_helper");
    QProcess a, b;
    a.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    b.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Both helpers are started before either is waited for, so their writes can overlap. A write
    // based on a stale reading of the file would lose a key of the other process, and the loop
    // below would miss it.
    a.start(helper, {"sp-set", "a", "60"});
    b.start(helper, {"sp-set", "b", "60"});
    ASSERT_TRUE(a.waitForFinished(helperWaitMs));
    ASSERT_TRUE(b.waitForFinished(helperWaitMs));
    ASSERT_EQ(a.exitCode(), 0);
    ASSERT_EQ(b.exitCode(), 0);
    SP::init();
    for (int i = 0; i < 60; ++i) {
        EXPECT_EQ(SP::get<QString>(QStringLiteral("a%1").arg(i), ""), QString::number(i));
        EXPECT_EQ(SP::get<QString>(QStringLiteral("b%1").arg(i), ""), QString::number(i));
    }
}

TEST_F(SpTest, damagedFileIsMovedAsideAndTheStoreWorks)
{
    const QString path = AppPaths::preferencesFile();
    {
        // The inner block closes the file, which writes out its buffer, before init() reads it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\"lang\": \"en_US\", garbage");
    }
    SP::init();
    EXPECT_EQ(SP::get<QString>("lang", "none"), "none");
    EXPECT_TRUE(SP::set("lang", "zh_CN"));
    reopen();
    EXPECT_EQ(SP::get<QString>("lang", ""), "zh_CN");

    // One match means that neither set() nor the reopening moved a file aside again. The pattern
    // would also match files from earlier runs, so the folder has to start without any.
    const QStringList aside = QDir(QFileInfo(path).absolutePath()).entryList({"preferences.json.bad-*"});
    ASSERT_EQ(aside.size(), 1);
    QFile kept(QFileInfo(path).absolutePath() + "/" + aside[0]);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("{\"lang\": \"en_US\", garbage"));
}

TEST_F(SpTest, preferencesFileIsUserOnly)
{
    SP::init();
    SP::set("login_entity", "{}");
    const auto perms = QFile::permissions(AppPaths::preferencesFile());
    EXPECT_FALSE(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther));
}

TEST_F(SpTest, aSettingAnotherWindowKeepsLockedIsNotKeptAndNotSilent)
{
    SP::init();
    ASSERT_TRUE(SP::set("lang", "zh_CN"));
    LockHolder holder(AppPaths::preferencesFile(), "complete");
    ASSERT_TRUE(holder.holding());
    // With 50 ms instead of the usual wait, the two refused writes below end quickly.
    StoreLock::setWaitBudgetForTests(50);
    ConsoleStorage::shared().setEnabled(true);
    EXPECT_FALSE(SP::set("lang", "en_US"));
    EXPECT_FALSE(SP::remove("lang"));
    EXPECT_EQ(SP::get<QString>("lang", ""), "zh_CN") << "the window's copy stays what the file holds";
    QStringList logged;
    for (const LogItem &item : ConsoleStorage::shared().logs())
        logged << item.message;
    EXPECT_TRUE(logged.contains("偏好设置未保存：lang")) << logged.join('\n').toStdString();

    // The same write succeeds once the holder lets go, so the lock alone caused the refusals
    // above.
    holder.release();
    StoreLock::setWaitBudgetForTests(std::nullopt);
    EXPECT_TRUE(SP::set("lang", "en_US"));
    reopen();
    EXPECT_EQ(SP::get<QString>("lang", ""), "en_US");
}

TEST_F(SpTest, aSettingWrittenAfterAWindowDiedTakingTheLockReachesTheFile)
{
    SP::init();
    LockHolder holder(AppPaths::preferencesFile(), "empty");
    ASSERT_TRUE(holder.holding());
    holder.kill(true);
    // Taken within a second of the real clock, however long a busy machine stretches the wait.
    StoreLock::setWaitBudgetForTests(helperWaitMs);
    // The file left behind names no owner, so set() has to wait until the file is old enough to be
    // taken over.
    EXPECT_TRUE(SP::set("lang", "en_US"));
    reopen();
    EXPECT_EQ(SP::get<QString>("lang", ""), "en_US");
}

} // namespace
