/*
 * Pins down how the prompt history is kept on disk: its byte layout, its limit of a hundred
 * entries, paging, edits that find entries by time, and what becomes of damaged or overlong files.
 * The tests share a fixture with a fresh temporary folder for each test. Results are largely
 * checked through a second PromptManager on the same path or as raw bytes, so a change held only
 * in memory does not pass. Later tests bring in other writers: a second manager, a store lock held
 * on a virtual clock, and two helper processes.
 */
#include "model/prompt_manager.h"
#include "model/prompt_util.h"

#include "core/json.h"
#include "core/store_lock.h"
#include "core/string_extensions.h"

#include "support/test_support.h"
#include "support/virtual_timer_service.h"

#include "raw_file.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// With the id fixed at 1 by default, words made here differ by key alone, so whole lists can be
// compared with ==.
PromptWordListItem word(const QString &key, qint64 id = 1)
{
    PromptWordListItem w;
    w.id = id;
    w.key = key;
    return w;
}

// The time is what the edits below find an entry by, so tests pass readable labels such as "t2"
// instead of timestamps.
HistoryListItem entry(const QString &time, const QStringList &positive, const QStringList &negative = {})
{
    HistoryListItem e;
    e.time = time;
    for (const QString &k : positive)
        e.promptArr.append(word(k));
    for (const QString &k : negative)
        e.negativePromptArr.append(word(k));
    return e;
}

// Reduces a list to its times in list order, so one comparison checks membership, order and count
// together.
QStringList times(const QList<HistoryListItem> &list)
{
    QStringList out;
    for (const HistoryListItem &e : list)
        out.append(e.time);
    return out;
}

// The reset runs on both sides of a test because PromptManager::instance() is shared by the whole
// process; what one test leaves in it must not reach the next.
class PromptManagerTest : public ::testing::Test {
protected:
    void SetUp() override { PromptManager::resetForTests(); }
    void TearDown() override { PromptManager::resetForTests(); }

    QTemporaryDir dir;
    QString path() const { return dir.path() + "/prompt_history.json"; }

    // `count` entries, "t<count-1>" newest first.
    void seed(int count)
    {
        // This manager is gone when seed() returns, so tests read the entries back from the file.
        // A failed ASSERT here leaves seed() alone, and the calling test runs on.
        PromptManager history(path());
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(history.addHistory(entry("t" + QString::number(i), {"w" + QString::number(i)})));
    }
};

// Compares whole files, so the order of keys, the lack of blanks, empty lists written as [] and
// unescaped UTF-8 text are all part of the format.
TEST_F(PromptManagerTest, fileHoldsEntriesNewestFirstInItsKeyOrder)
{
    PromptManager history(path());
    HistoryListItem first = entry("1700000000000", {"cat", "b,c"}, {"blurry"});
    first.name = "我的";
    // A level other than 0 on one word shows that the weight is written from the word and read
    // back with it.
    first.promptArr[1].level = 2;
    ASSERT_TRUE(history.addHistory(first));
    ASSERT_TRUE(history.addHistory(entry("1700000000001", {}, {"ugly"})));
    const QByteArray expected =
        R"({"history_list":[{"promptArr":[],"name":"","time":"1700000000001","negativePromptArr":)"
        R"([{"id":1,"level":0,"key":"ugly","name":""}]},{"promptArr":[{"id":1,"level":0,"key":"cat","name":""},)"
        R"({"id":1,"level":2,"key":"b,c","name":""}],"name":"我的","time":"1700000000000","negativePromptArr":)"
        R"([{"id":1,"level":0,"key":"blurry","name":""}]}]})";
    EXPECT_EQ(RawFile::read(path()), expected);

    PromptManager other(path());
    EXPECT_EQ(times(other.getList()), QStringList({"1700000000001", "1700000000000"}));
    EXPECT_EQ(other.getAll()[1], first);
    // The entry already has this name, so the rename changes no data and the file must not differ
    // by a byte afterwards.
    ASSERT_TRUE(other.modifyName("1700000000000", "我的"));
    EXPECT_EQ(RawFile::read(path()), expected) << "a load and save of the same data gives the same bytes";
}

TEST_F(PromptManagerTest, holdsAtMostTheLimitDroppingTheOldest)
{
    // Adds t0 to t100, one more than fits. The hundred kept are t100 down to t1, so it is t0 at
    // the tail that goes.
    seed(101);
    PromptManager history(path());
    const QList<HistoryListItem> list = history.getList();
    ASSERT_EQ(list.size(), 100);
    EXPECT_EQ(list.first().time, "t100");
    EXPECT_EQ(list.last().time, "t1");
}

// A file edited by hand to hold more is read as its newest hundred; one far longer than any
// history is not read at all, and kept aside.
TEST_F(PromptManagerTest, aLongFileIsReadAsItsNewestHundred_andOneFarLongerIsMovedAside)
{
    // Goes through the record's own writer, since addHistory would stop at the limit. Counting
    // down puts the newest first: fileOf(150) runs from t149 to t0.
    const auto fileOf = [](int count) {
        PromptHistory history;
        for (int i = count - 1; i >= 0; --i)
            history.historyList.append(entry("t" + QString::number(i), {"w" + QString::number(i)}));
        return QByteArray::fromStdString(history.toJson().dump());
    };
    const QByteArray longer = fileOf(150);
    RawFile::write(path(), longer);
    const QList<HistoryListItem> list = PromptManager(path()).getList();
    // The first hundred of t149 to t0 end at t50.
    ASSERT_EQ(list.size(), 100);
    EXPECT_EQ(list.first().time, "t149");
    EXPECT_EQ(list.last().time, "t50");
    EXPECT_EQ(RawFile::read(path()), longer) << "reading alone writes nothing";

    const QByteArray entryBytes = QByteArray::fromStdString(entry("t1", {"w1"}).toJson().dump());
    // Dividing the byte limit by the size of one of the shortest entries and adding ten takes the
    // file past the limit. With a limit of 1000 bytes and entries of 90, that would be 11 + 10 =
    // 21 entries, or at least 1890 bytes.
    const QByteArray huge = fileOf(int(PromptManager::maxFileBytes / entryBytes.size()) + 10);
    RawFile::write(path(), huge);
    EXPECT_TRUE(PromptManager(path()).getList().isEmpty());
    const QStringList aside = QDir(dir.path()).entryList({"prompt_history.json.bad-*"});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(RawFile::read(dir.path() + "/" + aside[0]), huge);
}

// Both word lists join to "a,b,c" beside the negative "n", so the second add is a duplicate. It
// still reports success, and the stored entry keeps its place behind "mid" instead of moving to
// the front.
TEST_F(PromptManagerTest, equalPromptPairIsStoredOnce)
{
    PromptManager history(path());
    ASSERT_TRUE(history.addHistory(entry("old", {"a", "b,c"}, {"n"})));
    ASSERT_TRUE(history.addHistory(entry("mid", {"x"})));
    const QByteArray before = RawFile::read(path());

    // Same key texts under "," joining, though the words differ in ids and split.
    HistoryListItem same = entry("new", {"a,b", "c"}, {"n"});
    same.promptArr[0].id = 99;
    EXPECT_TRUE(history.addHistory(same));
    EXPECT_EQ(RawFile::read(path()), before) << "neither order nor time changes";
    EXPECT_EQ(times(history.getAll()), QStringList({"mid", "old"}));

    // The negative words belong to the pair.
    ASSERT_TRUE(history.addHistory(entry("other", {"a", "b,c"}, {})));
    EXPECT_EQ(times(history.getAll()), QStringList({"other", "mid", "old"}));
}

// Having nothing to store counts as success and does not even create the file.
TEST_F(PromptManagerTest, entryWithoutAnyWordIsNotStored)
{
    PromptManager history(path());
    EXPECT_TRUE(history.addHistory(entry("empty", {})));
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_TRUE(history.getAll().isEmpty());
}

// Page numbers start at 0. Twelve entries fill pages 0 and 1 and leave t1 and t0 for page 2. A
// page past the end, a negative page and a missing file give an empty list rather than an error.
TEST_F(PromptManagerTest, pagesOfFive)
{
    seed(12);
    PromptManager history(path());
    EXPECT_EQ(times(history.getPageList(0)), QStringList({"t11", "t10", "t9", "t8", "t7"}));
    EXPECT_EQ(history.getPageList(1).size(), 5);
    EXPECT_EQ(times(history.getPageList(2)), QStringList({"t1", "t0"}));
    EXPECT_TRUE(history.getPageList(3).isEmpty());
    EXPECT_TRUE(history.getPageList(-1).isEmpty());
    EXPECT_TRUE(PromptManager(dir.path() + "/none.json").getPageList(0).isEmpty());

    // Ten is an exact multiple of the page size, where a wrong bound would add an empty third
    // page.
    QList<HistoryListItem> ten;
    for (int i = 0; i < 10; ++i)
        ten.append(entry(QString::number(i), {"w"}));
    const QList<QList<HistoryListItem>> pages = PromptManager::splitList(ten);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(pages[1].size(), 5);
    EXPECT_TRUE(PromptManager::splitList({}).isEmpty());
}

TEST_F(PromptManagerTest, editsFindEntriesByTime)
{
    seed(4);
    PromptManager history(path());
    history.initConfig();
    ASSERT_TRUE(history.getItem("t2").has_value());
    EXPECT_EQ(history.getItem("t2")->promptArr[0].key, "w2");
    EXPECT_FALSE(history.getItem("nope").has_value());

    ASSERT_TRUE(history.modifyName("t2", "portrait"));
    // The last argument picks the list to replace: false for the positive words, true for the
    // negative ones. Setting the negative words afterwards must leave the positive ones as they
    // are.
    ASSERT_TRUE(history.changeHistoryItemPrompt("t1", {word("sky"), word("sea")}, false));
    ASSERT_TRUE(history.changeHistoryItemPrompt("t1", {word("dark")}, true));
    // Deletion goes by time alone, as the entries passed in carry no words. The unknown "nope"
    // does not keep t3 and t0 from being removed.
    ASSERT_TRUE(history.batchDelete({entry("t3", {}), entry("t0", {}), entry("nope", {})}));

    PromptManager check(path());
    const QList<HistoryListItem> list = check.getList();
    ASSERT_EQ(times(list), QStringList({"t2", "t1"}));
    EXPECT_EQ(list[0].name, "portrait");
    EXPECT_EQ(list[1].promptArr, QList<PromptWordListItem>({word("sky"), word("sea")}));
    EXPECT_EQ(list[1].negativePromptArr, QList<PromptWordListItem>({word("dark")}));

    ASSERT_TRUE(history.deleteItem("t2"));
    EXPECT_EQ(times(PromptManager(path()).getList()), QStringList({"t1"}));
}

// The blanks in the hand-written JSON serve as a marker: a save writes compact text, so blanks
// that survive show that nothing was written. The rename and the change of words report success
// without a save, whereas the delete saves even when it finds nothing.
TEST_F(PromptManagerTest, deleteOfAnUnknownTimeRewritesButRenameDoesNot)
{
    const QByteArray spaced = R"({ "history_list": [ {"promptArr":[],"name":"","time":"1","negativePromptArr":[]} ] })";
    RawFile::write(path(), spaced);
    PromptManager history(path());
    ASSERT_TRUE(history.modifyName("nope", "x"));
    ASSERT_TRUE(history.changeHistoryItemPrompt("nope", {word("x")}, false));
    EXPECT_EQ(RawFile::read(path()), spaced);
    ASSERT_TRUE(history.deleteItem("nope"));
    EXPECT_EQ(RawFile::read(path()), R"({"history_list":[{"promptArr":[],"name":"","time":"1","negativePromptArr":[]}]})");
}

// The words manager read the list before "generated" was added. Its edits must therefore be
// applied to the list now in the file; saving its older copy would drop the new entry.
TEST_F(PromptManagerTest, anEditOfAnOlderCopyKeepsWhatAnotherWindowAdded)
{
    seed(2);
    PromptManager words(path());  // the prompt words window, showing its first page
    words.getPageList(0);
    PromptManager main(path());
    ASSERT_TRUE(main.addHistory(entry("generated", {"fresh"})));

    ASSERT_TRUE(words.modifyName("t0", "renamed"));
    ASSERT_TRUE(words.deleteItem("t1"));
    ASSERT_TRUE(words.changeHistoryItemPrompt("t0", {word("edited")}, false));

    const QList<HistoryListItem> list = PromptManager(path()).getList();
    ASSERT_EQ(times(list), QStringList({"generated", "t0"}));
    EXPECT_EQ(list[1].name, "renamed");
    EXPECT_EQ(list[1].promptArr, QList<PromptWordListItem>({word("edited")}));
    EXPECT_EQ(times(words.getAll()), times(list)) << "the editing window sees the newest list too";
}

// Covers JSON cut off midway, a missing list, an entry lacking its word lists and a number given
// as time. In these cases the history reads as empty, and the old bytes end up in one .bad- file,
// so the next save does not destroy them.
TEST_F(PromptManagerTest, damagedFileIsKeptAsideAndTheHistoryStartsAgain)
{
    struct Case {
        const char *name;
        QByteArray content;
    };
    const Case cases[] = {
        {"not json", R"({"history_list":[{"promptArr":[)"},
        {"list missing", R"({"other":[]})"},
        {"entry without words", R"({"history_list":[{"name":"x","time":"1"}]})"},
        {"mistyped time", R"({"history_list":[{"promptArr":[],"name":"","time":5,"negativePromptArr":[]}]})"},
    };
    for (const Case &c : cases) {
        // Starts with an empty folder for each case, as a .bad- file from an earlier one would
        // spoil the count. Using the same path keeps path() valid.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        RawFile::write(path(), c.content);
        PromptManager history(path());
        EXPECT_TRUE(history.getPageList(0).isEmpty()) << c.name;
        ASSERT_TRUE(history.addHistory(entry("new", {"w"}))) << c.name;
        EXPECT_EQ(times(PromptManager(path()).getList()), QStringList({"new"})) << c.name;
        const QStringList aside = QDir(dir.path()).entryList({"prompt_history.json.bad-*"});
        ASSERT_EQ(aside.size(), 1) << c.name;
        EXPECT_EQ(RawFile::read(dir.path() + "/" + aside[0]), c.content) << c.name;
    }
}

// An empty lock file names no owner, so nobody would come back to release it. The add has to get
// past it rather than fail.
TEST_F(PromptManagerTest, anEntryAddedOverTheEmptyLockFileOfADeadWindowIsSaved)
{
    // What a window killed between creating the lock file and writing its name into it leaves.
    RawFile::write(path() + ".lock", "");
    PromptManager history(path());
    EXPECT_TRUE(history.addHistory(entry("new", {"w"})));
    EXPECT_EQ(times(PromptManager(path()).getList()), QStringList({"new"}));
}

TEST_F(PromptManagerTest, anEntryAddedWhileAnotherWindowHoldsTheLockWaitsOnTheClockNotTheThread)
{
    // Time on this clock moves through advance(), so the wait for the lock is played through
    // without spending real seconds.
    VirtualTimerService clock;
    clock.install();
    seed(1);
    struct Case {
        const char *name;
        int heldMs;
        bool saved;
    };
    // The first case releases the lock while the add is still waiting. The second holds it 100 ms
    // longer than StoreLock::waitMs, so the add has given up before the release.
    for (const Case &c : {Case{"let go in time", 1000, true}, Case{"held beyond the wait", StoreLock::waitMs + 100, false}}) {
        StoreLock other(path());
        ASSERT_TRUE(other.lock());
        PromptManager history(path());
        std::optional<bool> added;
        const HistoryListItem item = entry(c.name, {QString::fromUtf8(c.name)});
        // Named: the coroutine reads its captures through the closure, which must outlive it.
        const auto add = [&]() -> QCoro::Task<> { added = co_await history.addHistoryAsync(item); };
        // The coroutine starts at once and runs up to its wait for the lock that `other` holds.
        // Control then comes back here with `added` still empty.
        auto adding = add();
        clock.advance(c.heldMs);
        other.unlock();
        // Lets the waiting add notice that the lock is free; in the second case it has ended by
        // now.
        clock.advance(50);
        ASSERT_TRUE(added.has_value()) << c.name;
        EXPECT_EQ(*added, c.saved) << c.name;
        // A round starts with t0 alone in the file, so a size of two means that the add went
        // through.
        EXPECT_EQ(PromptManager(path()).getList().size() == 2, c.saved) << c.name;
        EXPECT_EQ(history.getAll().size() == 2, c.saved) << c.name << ": the window's list matches the file";
        // Brings the file back to the one seeded entry that the size checks of the next case count
        // on.
        if (c.saved) {
            ASSERT_TRUE(history.deleteItem(c.name));
        }
    }
}

TEST_F(PromptManagerTest, windowInstanceUsesTheUserDataFolder)
{
    EXPECT_EQ(PromptManager::instance().filePath(),
              StringExtensions::getNativePath("Usr") + "/prompt_history.json");
    // Compares addresses, since equal paths would not prove that both calls return the same
    // object.
    EXPECT_EQ(&PromptManager::instance(), &PromptManager::instance());
}

// The window's own history beside the helper processes' histories, on the data folder's file.
using PromptManagerProcessesTest = PromptManagerTest;

// Expects 10 seeded entries, 40 from "main" and 3 from "words", 53 in total, with the seeds
// renamed and their words changed. A writer saving over the other's work would show up as a
// missing entry or as a seed with its old name or text.
TEST_F(PromptManagerProcessesTest, twoWindowsAddingAndRenamingAtOnceLoseNothing)
{
    PromptManager &history = PromptManager::instance();
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(history.addHistory(entry("seed" + QString::number(i), {"seed" + QString::number(i)})));

    QProcess mainWindow;
    QProcess wordsWindow;
    mainWindow.setProcessChannelMode(QProcess::ForwardedChannels);
    wordsWindow.setProcessChannelMode(QProcess::ForwardedChannels);
    // Both helpers are started before either is waited for; otherwise they would run one after the
    // other and not compete for the file.
    mainWindow.start(TestSupport::helperPath("model_test_helper"), {"add", "main", "40"});
    wordsWindow.start(TestSupport::helperPath("model_test_helper"), {"edit", "words", "30"});
    ASSERT_TRUE(mainWindow.waitForFinished(30000));
    ASSERT_TRUE(wordsWindow.waitForFinished(30000));
    EXPECT_EQ(mainWindow.exitCode(), 0);
    EXPECT_EQ(wordsWindow.exitCode(), 0);

    const QList<HistoryListItem> list = history.getList();
    EXPECT_EQ(list.size(), 53);
    // The order in which the two writers' entries mix is not fixed, so times are looked up in a
    // set. The lookups below cover 53 different times, which together with the list size also
    // rules out duplicates.
    QSet<QString> seen;
    for (const HistoryListItem &e : list) {
        seen.insert(e.time);
        if (e.time.startsWith("seed")) {
            // mid(4) cuts off "seed": the entry seed7 must now be named renamed7 and hold the text
            // edited7.
            EXPECT_EQ(e.name, "renamed" + e.time.mid(4)) << e.time.toStdString();
            EXPECT_EQ(PromptUtil::promptArrToStr(e.promptArr), "edited" + e.time.mid(4)) << e.time.toStdString();
        }
    }
    for (int i = 0; i < 40; ++i)
        EXPECT_TRUE(seen.contains("main" + QString::number(i))) << i;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(seen.contains("words" + QString::number(i))) << i;
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(seen.contains("seed" + QString::number(i))) << i;
}

} // namespace
