/*
 * Checks how a store kept in a JSON file loads, saves and merges, down to the bytes on disk.
 * NamesStore holds a list of names and counts its resets; tests put raw files in its way and
 * compare both the store and the file afterwards. Two stores on one path play two windows that
 * share a file. The last tests use writers in processes of their own that are killed, to show that
 * the file stays whole and that a lock left behind does not block the next write.
 */
#include "core/data_operation.h"
#include "core/json_file.h"
#include "core/store_lock.h"

#include "support/test_support.h"

#include "lock_holder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

class NamesStore : public IDataOperation {
public:
    using IDataOperation::IDataOperation;
    std::vector<std::string> names;
    int inits = 0;

protected:
    void init() override
    {
        names.clear();
        ++inits;
    }
    // Throws when "names" is missing or is not a list of strings; the load then fails and the file
    // counts as damaged, as in the "wrong types" case below.
    void parseJson(const Json &object) override { names = object.at("names").get<std::vector<std::string>>(); }
    Json toJson() const override { return Json{{"names", names}}; }
};

// A store that leaves its damaged files for the user to mend, and reads files of up to 64 bytes.
class KeepingStore : public NamesStore {
public:
    using NamesStore::NamesStore;

protected:
    bool keepsDamagedFile() const override { return true; }
    qint64 maxFileSize() const override { return 64; }
};

void writeRaw(const QString &path, const QByteArray &bytes)
{
    // A failed assertion here ends only this function, not the test that called it. The file is
    // flushed and closed when f goes out of scope.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readRaw(const QString &path)
{
    QFile f(path);
    // A missing file and an empty one both read as empty, so a test that must tell them apart asks
    // QFile::exists().
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class DataOperationTest : public ::testing::Test {
protected:
    // The wait budget outlives a test, so one that lengthens it must not pass it on to the next.
    void TearDown() override { StoreLock::setWaitBudgetForTests(std::nullopt); }

    QTemporaryDir dir;
    QString path() const { return dir.path() + "/names.json"; }
};

TEST_F(DataOperationTest, saveWritesCompactJsonAndLoadReadsItBack)
{
    NamesStore store(path());
    store.names = {"cat", "猫"};
    ASSERT_TRUE(store.saveToFile());
    EXPECT_EQ(readRaw(path()), QByteArray("{\"names\":[\"cat\",\"猫\"]}"));

    NamesStore other(path());
    EXPECT_TRUE(other.loadFromFile());
    EXPECT_EQ(other.names, store.names);
}

TEST_F(DataOperationTest, secondLoadReadsAgainOnlyWhenReloadIsAsked)
{
    writeRaw(path(), R"({"names":["a"]})");
    NamesStore store(path());
    EXPECT_TRUE(store.loadFromFile());
    // The file changes behind the store's back. The second load still returns true but keeps "a";
    // only the forced one sees "b".
    writeRaw(path(), R"({"names":["b"]})");
    EXPECT_TRUE(store.loadFromFile());
    EXPECT_EQ(store.names, std::vector<std::string>{"a"});
    EXPECT_TRUE(store.loadFromFile(true));
    EXPECT_EQ(store.names, std::vector<std::string>{"b"});
}

TEST_F(DataOperationTest, nothingToReadResetsTheStore)
{
    struct Case {
        const char *name;
        std::optional<QByteArray> content;
    };
    for (const Case &c : {Case{"missing", std::nullopt}, Case{"empty", QByteArray()}, Case{"empty object", "{}"}}) {
        QFile::remove(path());
        if (c.content)
            writeRaw(path(), *c.content);
        NamesStore store(path());
        // Put there to show that a load with nothing to read clears the store and does not leave
        // the old names standing.
        store.names = {"stale"};
        // False says that nothing was read; the store still counts as loaded, with its initial
        // values.
        EXPECT_FALSE(store.loadFromFile()) << c.name;
        EXPECT_TRUE(store.loaded()) << c.name;
        EXPECT_TRUE(store.names.empty()) << c.name;
        EXPECT_EQ(store.inits, 1) << c.name;
        EXPECT_EQ(QFile::exists(path()), c.content.has_value()) << c.name << ": a load never writes";
    }
}

TEST_F(DataOperationTest, damagedFileIsMovedAsideAndNotOverwrittenByTheNextSave)
{
    struct Case {
        const char *name;
        QByteArray content;
    };
    const Case cases[] = {
        {"not json", "{\"names\": [\"a\""},
        {"not an object", "[1,2]"},
        {"wrong types", "{\"names\": 5}"},
    };
    for (const Case &c : cases) {
        // Clears away files set aside in the previous case too, so the count of one below belongs
        // to this case.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        writeRaw(path(), c.content);
        NamesStore store(path());
        EXPECT_FALSE(store.loadFromFile()) << c.name;
        EXPECT_TRUE(store.names.empty()) << c.name;
        // The save after a failed load must write a new file and leave the damaged bytes where
        // they were moved.
        store.names = {"new"};
        ASSERT_TRUE(store.saveToFile()) << c.name;
        const QStringList aside = QDir(dir.path()).entryList({"names.json.bad-*"});
        ASSERT_EQ(aside.size(), 1) << c.name;
        EXPECT_EQ(readRaw(dir.path() + "/" + aside[0]), c.content) << c.name;
    }
}

TEST_F(DataOperationTest, aFileLongerThanTheStoreReadsIsMovedAsideEvenByAStoreThatKeepsItsDamagedFiles)
{
    struct Case {
        const char *name;
        QByteArray content;
        bool movedAside;
    };
    // The first file is broken but only 14 bytes long, so this store leaves it in place. The
    // second is valid JSON of 12 + 60 + 3 = 75 bytes, over the limit of 64, so its length alone
    // gets it moved.
    const Case cases[] = {
        {"not json", "{\"names\": [\"a\"", false},
        {"longer than the store reads", "{\"names\": [\"" + QByteArray(60, 'a') + "\"]}", true},
    };
    for (const Case &c : cases) {
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        writeRaw(path(), c.content);
        KeepingStore store(path());
        EXPECT_FALSE(store.loadFromFile()) << c.name;
        EXPECT_TRUE(store.names.empty()) << c.name;
        const QStringList aside = QDir(dir.path()).entryList({"names.json.bad-*"});
        EXPECT_EQ(aside.size(), c.movedAside ? 1 : 0) << c.name;
        // Looks for the untouched bytes wherever the file should now be; the isEmpty() test avoids
        // indexing an empty list when the move did not happen.
        EXPECT_EQ(readRaw(c.movedAside && !aside.isEmpty() ? dir.path() + "/" + aside[0] : path()), c.content) << c.name;
    }
}

TEST_F(DataOperationTest, saveCreatesOnlyTheMissingParentFolder)
{
    NamesStore oneLevel(dir.path() + "/Usr/names.json");
    oneLevel.names = {"x"};
    EXPECT_TRUE(oneLevel.saveToFile());

    NamesStore twoLevels(dir.path() + "/a/b/names.json");
    twoLevels.names = {"x"};
    EXPECT_FALSE(twoLevels.saveToFile());
    EXPECT_FALSE(QFile::exists(dir.path() + "/a/b/names.json"));
}

TEST_F(DataOperationTest, updateMergesWithWhatAnotherWindowSavedMeanwhile)
{
    NamesStore mine(path());
    NamesStore theirs(path());
    // Both stores load before there is a file, so each starts empty. Unless update() read the file
    // again before the change, the second write would leave only "mine".
    mine.loadFromFile();
    theirs.loadFromFile();
    ASSERT_TRUE(theirs.update([&] { theirs.names.push_back("theirs"); }));
    ASSERT_TRUE(mine.update([&] { mine.names.push_back("mine"); }));
    NamesStore check(path());
    check.loadFromFile();
    EXPECT_EQ(check.names, (std::vector<std::string>{"theirs", "mine"}));
}

TEST_F(DataOperationTest, updateIfSavesOnlyWhenTheChangeFoundSomething)
{
    // The space after the colon is not how the store writes, so any rewrite would show in the
    // bytes.
    writeRaw(path(), R"({"names": ["a"]})");
    NamesStore store(path());
    // Finding nothing to change is a success, so the result is true although nothing is saved.
    EXPECT_TRUE(store.updateIf([] { return false; }));
    EXPECT_EQ(readRaw(path()), QByteArray(R"({"names": ["a"]})")) << "untouched, spacing and all";
    EXPECT_EQ(store.names, std::vector<std::string>{"a"}) << "the newest file was still read";

    EXPECT_TRUE(store.updateIf([&] {
        store.names.push_back("b");
        return true;
    }));
    EXPECT_EQ(readRaw(path()), QByteArray(R"({"names":["a","b"]})"));
}

TEST_F(DataOperationTest, processKilledWhileSavingLeavesAWholeFile)
{
    QProcess writer;
    writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    writer.start(TestSupport::helperPath("core_test_helper"), {"store-loop", path()});
    ASSERT_TRUE(writer.waitForStarted(helperWaitMs));
    // Let it save a few times, then kill it at an arbitrary point of a later save.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        writer.waitForReadyRead(50);
        return writer.readAll().contains("saved 3");
    }, helperWaitMs));
    // The process ends at once, with no chance to finish its save or tidy up.
    writer.kill();
    writer.waitForFinished(helperWaitMs);

    // Read without a store, which would move a damaged file aside and start empty.
    const JsonFile::ReadResult result = JsonFile::read(path());
    ASSERT_EQ(result.status, JsonFile::ReadStatus::Ok) << result.error.toStdString();
    // The helper writes the same number in both places along with 20000 entries, so a file mixed
    // from two saves would show here.
    EXPECT_EQ(result.value.at("generation"), result.value.at("end"));
    EXPECT_EQ(result.value.at("list").size(), 20000u);
}

TEST_F(DataOperationTest, aWriterKilledHoldingTheLockDoesNotStopTheNextWrite)
{
    // The lock left behind is taken within a second of the real clock; a busy machine may stretch
    // the wait past a window's patience without the lock being kept any longer than that.
    StoreLock::setWaitBudgetForTests(helperWaitMs);
    for (const KilledWriter &c : killedWriters()) {
        QFile::remove(path());
        LockHolder holder(path(), c.form);
        ASSERT_TRUE(holder.holding()) << c.name;
        holder.kill(c.reaped);

        NamesStore store(path());
        EXPECT_TRUE(store.update([&] { store.names.push_back(c.name); })) << c.name;
        NamesStore check(path());
        // Read back through a second store, so that the names come from the disk and not from the
        // writer's memory.
        check.loadFromFile();
        EXPECT_EQ(check.names, std::vector<std::string>{c.name});
        EXPECT_FALSE(QFile::exists(path() + ".lock")) << c.name << ": released after the write";
    }
}

} // namespace
