// The expand history on real files: what the file holds after each change, and what the window's
// start drops.
#include "crop_window_fixture.h"

#include "core/json.h"
#include "expand/extend_image_manager.h"
#include "model/export_folder.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// Each store a test makes works on the one file below `usrPath`, so a second makeStore() stands
// for a new window reading what the first one left. Checks look at the file's own content as well
// as at the store's list, because the two can differ.
class ExtendImageManagerTest : public ::testing::Test {
protected:
    void SetUp() override { usrPath = TestSupport::dataDir() + "/Usr"; }

    // Both callbacks capture the fixture, so a store must not outlive the test. Usage events are
    // kept as "event:value" strings in the order they arrive.
    std::unique_ptr<ExtendImageManager> makeStore()
    {
        return std::make_unique<ExtendImageManager>([this] { return ExtendImageManager::filePathIn(usrPath); },
                                                    [this](const QString &event, const QString &value) {
                                                        usage.append(event + ":" + value);
                                                    });
    }

    static ImageListItem result(const QString &pid, bool picture = true, bool geometry = true)
    {
        return storedExpandResult(pid, picture, geometry);
    }

    QString file() const { return ExtendImageManager::filePathIn(usrPath); }

    // A file that cannot be opened reads as empty, so a missing file and an empty one look the
    // same here.
    QByteArray bytes() const
    {
        QFile read(file());
        return read.open(QIODevice::ReadOnly) ? read.readAll() : QByteArray();
    }

    // A fatal assertion in a helper leaves only the helper, so callers wrap this in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well. An indent of -1 writes the JSON compactly.
    void writeFile(const QList<ImageListItem> &items, int indent = -1) const
    {
        QDir().mkpath(usrPath);
        Json list = Json::array();
        for (const ImageListItem &item : items)
            list.push_back(item.toJson());
        QFile out(file());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // `out` is flushed and closed when it goes out of scope here, before a store opens the
        // same path.
        out.write(QByteArray::fromStdString(Json{{"list", list}}.dump(indent)));
    }

    QStringList filePids() const
    {
        QStringList pids;
        // Parsing without exceptions turns broken or empty content into a discarded value, which
        // is no object, so the result is an empty list and the comparison fails instead of the
        // test throwing.
        const Json stored = Json::parse(bytes().toStdString(), nullptr, false);
        if (stored.is_object() && stored.contains("list"))
            for (const Json &item : stored["list"])
                pids.append(QString::fromStdString(item["pid"].get<std::string>()));
        return pids;
    }

    static QStringList pidsOf(const QList<ImageListItem> &items)
    {
        QStringList pids;
        for (const ImageListItem &item : items)
            pids.append(item.pid);
        return pids;
    }

    // Counts down, since the history runs from newest to oldest: numbered(3, 1) ends in 3, 2, 1.
    // It is empty when `from` is below `to`.
    static QStringList numbered(int from, int to)
    {
        QStringList pids;
        for (int i = from; i >= to; --i)
            pids.append(QString::number(1700000000000 + i));
        return pids;
    }

    QString usrPath;
    QStringList usage;
};

} // namespace

TEST_F(ExtendImageManagerTest, anInsertPutsTheResultFirst_andAFullHistoryKeepsFiftyInMemoryAndFile)
{
    // 60: a file edited by hand is cut to fifty as well.
    for (const int before : {10, 50, 60}) {
        SCOPED_TRACE(before);
        QList<ImageListItem> items;
        for (const QString &pid : numbered(before, 1))
            items.append(result(pid, false, false));
        ASSERT_NO_FATAL_FAILURE(writeFile(items));
        auto store = makeStore();
        const ImageListItem newest = result(QStringLiteral("1800000000000"), false, false);
        EXPECT_TRUE(store->insertHistory(newest));
        // The new item takes one of the fifty places, leaving 49 for older ones. With 10 before,
        // 11 remain; with 50, number 1 falls out; with 60, numbers 60 down to 12 stay.
        const QStringList expected = QStringList{newest.pid} + numbered(before, 1).mid(0, std::min(before, 49));
        EXPECT_EQ(pidsOf(store->getHistoryList()), expected);
        EXPECT_EQ(filePids(), expected);
    }
}

// However long the file, the window holds (and shows) at most fifty items; a file far longer than
// any history is not read at all, and kept aside.
TEST_F(ExtendImageManagerTest, aLongFileIsReadAsItsNewestFifty_andOneFarLongerThanAnyHistoryIsMovedAside)
{
    // One serialised item is the template and only its pid changes. The pids have equal length, so
    // each item takes the same number of bytes, which the size calculation below relies on.
    const Json item = result(QStringLiteral("1700000000000"), false, false).toJson();
    const auto fileOf = [&](int count) {
        Json list = Json::array();
        for (const QString &pid : numbered(count, 1)) {
            list.push_back(item);
            list.back()["pid"] = pid.toStdString();
        }
        return QByteArray::fromStdString(Json{{"list", list}}.dump());
    };
    QDir().mkpath(usrPath);
    const auto write = [&](const QByteArray &content) {
        QFile out(file());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(content);
    };

    const QByteArray sixty = fileOf(60);
    ASSERT_NO_FATAL_FAILURE(write(sixty));
    // 60 down to 11 is exactly fifty items; the ten oldest are left out of memory but stay in the
    // file.
    EXPECT_EQ(pidsOf(makeStore()->getHistoryList()), numbered(60, 11));
    EXPECT_EQ(bytes(), sixty) << "reading alone writes nothing";

    // The division gives the number of items that fit the limit by size alone. Ten more, plus the
    // commas and the wrapper, take the file over it whatever the remainder was.
    const int farTooMany = int(ExtendImageManager::maxFileBytes / item.dump().size()) + 10;
    const QByteArray huge = fileOf(farTooMany);
    ASSERT_NO_FATAL_FAILURE(write(huge));
    EXPECT_TRUE(makeStore()->getHistoryList().isEmpty());
    EXPECT_FALSE(QFile::exists(file()));
    const QStringList aside = QDir(usrPath).entryList({"extends_history.json.bad-*"});
    ASSERT_EQ(aside.size(), 1);
    // The same size shows that the whole file was moved, with nothing cut off.
    EXPECT_EQ(QFileInfo(usrPath + "/" + aside[0]).size(), huge.size());
}

TEST_F(ExtendImageManagerTest, theFileHoldsOneListWhoseItemsKeepTheirKeysInOrder)
{
    auto store = makeStore();
    EXPECT_TRUE(store->isEmpty());
    ASSERT_TRUE(store->insertHistory(result(QStringLiteral("1700000000001"))));
    const Json stored = Json::parse(bytes().toStdString());
    ASSERT_EQ(stored.size(), 1u);
    ASSERT_TRUE(stored.contains("list"));
    std::vector<std::string> keys;
    for (const auto &[key, value] : stored["list"][0].items())
        keys.push_back(key);
    // Comparing vectors checks the order as well as the names. Sorted by name, "isHover" would
    // come first, so this holds only while Json keeps the order of insertion.
    EXPECT_EQ(keys, (std::vector<std::string>{"params", "pid", "isHover", "psConfig"}));
    EXPECT_EQ(stored["list"][0]["isHover"], false);
}

TEST_F(ExtendImageManagerTest, theStartDropsItemsMissingAPictureOrGeometry_andRewritesTheFileOnlyThen)
{
    const ImageListItem whole = result(QStringLiteral("1700000000003"));
    const ImageListItem noPicture = result(QStringLiteral("1700000000002"), false, true);
    const ImageListItem noGeometry = result(QStringLiteral("1700000000001"), true, false);

    // Everything there: the file stays byte for byte (written with spaces the store never writes).
    ASSERT_NO_FATAL_FAILURE(writeFile({whole}, 2));
    const QByteArray untouched = bytes();
    EXPECT_TRUE(makeStore()->checkData());
    EXPECT_EQ(bytes(), untouched);

    ASSERT_NO_FATAL_FAILURE(writeFile({whole, noPicture, noGeometry}, 2));
    auto store = makeStore();
    // checkData() returns true here and in the case with nothing to drop, so the result does not
    // tell whether items were removed; the list and the file do.
    EXPECT_TRUE(store->checkData());
    EXPECT_EQ(pidsOf(store->getHistoryList()), QStringList{whole.pid});
    EXPECT_EQ(filePids(), QStringList{whole.pid});
}

TEST_F(ExtendImageManagerTest, aDeleteRemovesTheFirstItemOfItsPid_logsOnce_andAnUnknownPidChangesNothing)
{
    const ImageListItem a = result(QStringLiteral("1700000000002"));
    ImageListItem twin = a;
    // The other file name is the only difference between the twin and `a`, and lets the test tell
    // which of the two was deleted.
    twin.params.ai_file_name = QStringLiteral("other.png");
    const ImageListItem b = result(QStringLiteral("1700000000001"));
    ASSERT_NO_FATAL_FAILURE(writeFile({a, b, twin}));
    auto store = makeStore();

    EXPECT_TRUE(store->deleteHistoryItem(a));
    ASSERT_EQ(store->getHistoryList().size(), 2);
    EXPECT_EQ(store->getHistoryList()[1], twin);
    // The pid of `a` is still listed because the twin carries it: a delete takes one item, not all
    // that share the pid.
    EXPECT_EQ(filePids(), (QStringList{b.pid, a.pid}));
    EXPECT_EQ(usage, QStringList{"del_pic:success"});

    const QByteArray before = bytes();
    // A failed delete returns false, leaves the file's bytes alone and adds no second usage entry.
    EXPECT_FALSE(store->deleteHistoryItem(result(QStringLiteral("1600000000000"))));
    EXPECT_EQ(bytes(), before);
    EXPECT_EQ(usage.size(), 1);
}

// Changes in quick succession reach the file in the order they were made.
TEST_F(ExtendImageManagerTest, changesInQuickSuccessionLeaveTheFileAsTheLastOneLeftTheList)
{
    auto store = makeStore();
    const ImageListItem first = result(QStringLiteral("1700000000001"));
    const ImageListItem second = result(QStringLiteral("1700000000002"));
    store->insertHistory(first);
    store->insertHistory(second);
    store->deleteHistoryItem(first);
    // The file is read at once, without waiting, so each change has to be on disk when its call
    // returns.
    EXPECT_EQ(filePids(), QStringList{second.pid});
    // A fresh window reads what the last change left.
    EXPECT_EQ(pidsOf(makeStore()->getHistoryList()), QStringList{second.pid});
}

TEST_F(ExtendImageManagerTest, aFolderIsHeldWhenAnItemKeepsItsFilesThere)
{
    auto store = makeStore();
    const ImageListItem kept = result(QStringLiteral("1700000000001"));
    store->insertHistory(kept);
    EXPECT_TRUE(store->holdsFolder(kept.params.outputFolder));
    // The added "./" names the same folder in another spelling, so a plain comparison of the two
    // strings would miss it.
    EXPECT_TRUE(store->holdsFolder(kept.params.outputFolder + QStringLiteral("./")));
    EXPECT_FALSE(store->holdsFolder(ExportFolder::getOutputFolder(QStringLiteral("1700000000002"))));
    // An empty path counts as held by no item, even with a history present.
    EXPECT_FALSE(store->holdsFolder(QString()));
}
