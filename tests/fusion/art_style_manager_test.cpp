// The fusion history and the style cache of the art fusion window's store, on real files and
// against the backend and CDN doubles.
#include "fusion_fixture.h"

#include "core/event_bus.h"
#include "core/json.h"
#include "core/store_lock.h"
#include "fusion/art_style_manager.h"
#include "model/model_events.h"
#include "net/index_apis.h"

#include <QDir>
#include <QFile>
#include <QImage>

namespace {

// Gives the tests a store on real files: one set of helpers builds items and writes the history
// file, the other reads that file back without going through the store. A test can thus compare
// the store's list with the bytes on disk.
class ArtStyleManagerTest : public FusionFixture {
protected:
    QString historyFile() const { return ArtStyleManager::filePathIn(usrPath); }

    // A result of the export folder `pid`; its picture is written unless `withPicture` is false.
    ImageListItem result(const QString &pid, bool withPicture = true) const
    {
        ImageListItem item;
        item.pid = pid;
        item.params.pid = pid;
        item.params.outputFolder = TestSupport::dataDir() + "/export/" + pid + "/";
        item.params.ai_file_name = QStringLiteral("ai.png");
        if (withPicture) {
            QDir().mkpath(item.params.outputFolder);
            QImage picture(4, 4, QImage::Format_RGB32);
            picture.fill(Qt::darkCyan);
            picture.save(item.aiImg());
        }
        return item;
    }

    void writeHistory(const QList<ImageListItem> &items) const
    {
        // Goes through the program's own serialiser, so the file has the shape the store reads.
        // The order of `items` is kept, which means callers must pass the newest item first.
        GenerateHistory history;
        history.list = items;
        QFile file(historyFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(history.toJson().dump()));
    }

    QByteArray fileBytes() const
    {
        QFile file(historyFile());
        // A file that cannot be opened gives the same empty bytes as an empty file.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QStringList filePids() const
    {
        QStringList pids;
        // Parsing runs without exceptions: missing or broken text gives a discarded value, which
        // is no object, so the pid list comes back empty instead of ending the test.
        const Json stored = Json::parse(fileBytes().toStdString(), nullptr, false);
        if (stored.is_object())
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
};

} // namespace

// Checks the limit of fifty from both sides. With 10 stored the insert gives 11. With 50 the new
// item pushes out pid 1700000000001. With 60 the items 60 to 11 are read, and the insert then
// pushes out 11.
TEST_F(ArtStyleManagerTest, anInsertPutsTheResultFirstAndAFullHistoryLosesItsOldestItem)
{
    struct Case {
        int stored;
        int kept;
    };
    // A hand-edited file of 60 is read as its newest fifty.
    for (const Case c : {Case{0, 1}, Case{10, 11}, Case{50, 50}, Case{60, 50}}) {
        SCOPED_TRACE(c.stored);
        QList<ImageListItem> items;
        // Counts down so that the highest pid comes first, the order the store keeps;
        // 1700000000001 ends up last, as the oldest.
        for (int i = c.stored; i >= 1; --i)
            items.append(result(QString::number(1700000000000LL + i), false));
        writeHistory(items);
        // A store keeps the list it has read, so each case needs a new one, made once its file is
        // in place.
        styles = makeStore();

        ASSERT_TRUE(styles->insertHistory(result(QStringLiteral("1800000000000"), false)));
        const QStringList pids = pidsOf(styles->getHistoryList());
        ASSERT_EQ(pids.size(), c.kept);
        EXPECT_EQ(pids.first(), QStringLiteral("1800000000000"));
        // Below fifty nothing is pushed out, so the oldest pid is rightly still there in the first
        // two cases that might hold it.
        if (c.stored >= 50) {
            EXPECT_FALSE(pids.contains(QString::number(1700000000001LL)));
        }
        EXPECT_EQ(filePids(), pids);
    }
}

TEST_F(ArtStyleManagerTest, theFileHoldsTheListWithEachItemsKeysInOrder)
{
    ASSERT_TRUE(styles->insertHistory(result(QStringLiteral("1700000000001"))));
    const Json stored = Json::parse(fileBytes().toStdString());
    // One key at the top level: `list` is the whole of the file's object.
    ASSERT_EQ(stored.size(), 1u);
    ASSERT_EQ(stored["list"].size(), 1u);
    QStringList keys;
    for (const auto &[key, value] : stored["list"][0].items())
        keys.append(QString::fromStdString(key));
    // The comparison depends on order. The expected order is not alphabetical, so it holds only
    // while the JSON type keeps keys as they were inserted and the serialiser writes them in this
    // sequence.
    EXPECT_EQ(keys, (QStringList{"params", "pid", "isHover", "psConfig"}));
    EXPECT_EQ(stored["list"][0]["isHover"], false);
}

TEST_F(ArtStyleManagerTest, theStartDropsItemsWhosePictureIsGoneAndRewritesTheFileOnlyThen)
{
    // Item 2 has its parameters but no ai.png on disk, which is what makes `checkData` drop it.
    writeHistory({result("3"), result("2", false), result("1")});
    styles->checkData();
    EXPECT_EQ(pidsOf(styles->getHistoryList()), (QStringList{"3", "1"}));
    EXPECT_EQ(filePids(), (QStringList{"3", "1"}));

    // Nothing missing: the file stays as it was written (here with a blank the store never writes).
    GenerateHistory whole;
    whole.list = {result("3"), result("1")};
    // A trailing blank is valid JSON and changes nothing in the parsed list, but a rewrite by the
    // store would lose it. Equal bytes at the end therefore prove that no save took place.
    const QByteArray edited = QByteArray::fromStdString(whole.toJson().dump()) + " ";
    QFile file(historyFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(edited);
    // Closed here because `file` lives until the end of the test, and buffered bytes might not
    // have reached the disk when the new store reads it.
    file.close();
    styles = makeStore();
    styles->checkData();
    EXPECT_EQ(pidsOf(styles->getHistoryList()), (QStringList{"3", "1"}));
    EXPECT_EQ(fileBytes(), edited);
}

// Takes two kinds of damage: text that breaks off and does not parse, and text that parses but
// whose `list` is a string instead of an array. Both must be treated alike.
TEST_F(ArtStyleManagerTest, aDamagedFileIsMovedAsideAndTheHistoryStartsEmpty)
{
    for (const QByteArray &damage : {QByteArray("{\"list\": [1, 2"), QByteArray(R"({"list": "none"})")}) {
        SCOPED_TRACE(damage.toStdString());
        // The folder is emptied for each kind of damage, or the file moved aside in the first
        // round would be counted in the second and the size would be 2.
        QDir(usrPath).removeRecursively();
        QDir().mkpath(usrPath);
        QFile file(historyFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damage);
        file.close();
        styles = makeStore();

        styles->checkData();
        EXPECT_TRUE(styles->getHistoryList().isEmpty());
        // The end of the name varies, so the file is found by its fixed beginning.
        const QStringList aside = QDir(usrPath).entryList({QStringLiteral("mix_history.json.bad-*")}, QDir::Files);
        ASSERT_EQ(aside.size(), 1);
        QFile kept(usrPath + "/" + aside.first());
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), damage);
        // The next result starts a new file.
        ASSERT_TRUE(styles->insertHistory(result(QStringLiteral("9"))));
        EXPECT_EQ(filePids(), QStringList{"9"});
    }
}

// The browser redraws from the list in memory: a file that is behind (a save still being written,
// or failed) cannot take the newest result away.
TEST_F(ArtStyleManagerTest, theHistoryIsReadOnceAndServedFromMemory)
{
    writeHistory({result("1")});
    EXPECT_EQ(pidsOf(styles->getHistoryList()), QStringList{"1"});
    {
        // Another process holds the file's lock: the save of the next result cannot land.
        StoreLock::setWaitBudgetForTests(50);
        StoreLock held(historyFile());
        ASSERT_TRUE(held.lock());
        // False reports the failed save, yet the item has already joined the list in memory, as
        // the checks below show.
        EXPECT_FALSE(styles->insertHistory(result("2")));
        StoreLock::setWaitBudgetForTests(std::nullopt);
    }
    EXPECT_EQ(filePids(), QStringList{"1"});
    EXPECT_EQ(pidsOf(styles->getHistoryList()), (QStringList{"2", "1"}));
    // Empties the file behind the store's back; a second read would now lose both items.
    writeHistory({});
    EXPECT_EQ(pidsOf(styles->getHistoryList()), (QStringList{"2", "1"}));
}

// Pid 2 is stored twice on purpose: one delete turns 3, 2, 2, 1 into 3, 2, 1.
TEST_F(ArtStyleManagerTest, aDeleteRemovesTheFirstItemOfThePidLogsAndSavesAndAnUnknownPidChangesNothing)
{
    writeHistory({result("3"), result("2"), result("2"), result("1")});
    const QByteArray before = fileBytes();
    EXPECT_FALSE(styles->deleteHistoryItem(result("7", false)));
    EXPECT_TRUE(storeUsage.isEmpty());
    EXPECT_EQ(fileBytes(), before);
    EXPECT_EQ(styles->getHistoryList().size(), 4);

    EXPECT_TRUE(styles->deleteHistoryItem(result("2", false)));
    EXPECT_EQ(pidsOf(styles->getHistoryList()), (QStringList{"3", "2", "1"}));
    EXPECT_EQ(filePids(), (QStringList{"3", "2", "1"}));
    EXPECT_EQ(storeUsage, QStringList{"del_pic:success"});
}

TEST_F(ArtStyleManagerTest, aCategoryIsAskedForOnceAfterASuccessAndAgainAfterAFailure)
{
    const MixStyle water = drive(styles->getMixStyleList(7));
    ASSERT_EQ(water.list.size(), 3);
    EXPECT_EQ(water.list[0].img, QStringLiteral("water_1.png"));
    EXPECT_EQ(drive(styles->getMixStyleList(7)), water);
    const auto requests = backend->requests(QStringLiteral("api/editor/mixStyleList"));
    // Two calls for category 7 and one request: the second answer came from the cache.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].formValue(QStringLiteral("tid")), QStringLiteral("7"));
    EXPECT_EQ(requests[0].formValue(QStringLiteral("page")), QStringLiteral("1"));

    backend->setFault(QStringLiteral("api/editor/mixStyleList"), BackendDouble::Fault::status500);
    EXPECT_TRUE(drive(styles->getMixStyleList(3)).list.isEmpty());
    backend->setFault(QStringLiteral("api/editor/mixStyleList"), BackendDouble::Fault::none);
    EXPECT_EQ(drive(styles->getMixStyleList(3)).list.size(), 10);
    // One request for category 7, the failed one for 3 and the repeat that succeeded: a failure is
    // not cached.
    EXPECT_EQ(backend->requests(QStringLiteral("api/editor/mixStyleList")).size(), 3);

    // A category the backend does not know has no pictures: that answer is kept like any other.
    EXPECT_TRUE(drive(styles->getMixStyleList(99)).list.isEmpty());
    EXPECT_TRUE(drive(styles->getMixStyleList(99)).list.isEmpty());
    EXPECT_EQ(backend->requests(QStringLiteral("api/editor/mixStyleList")).size(), 4);
}

TEST_F(ArtStyleManagerTest, theFirstCategoryGivesTheInitialStyleAtItsCdnAddressAndIsCached)
{
    QList<SetInitPic> initial;
    // The handler writes to a local list by reference, so the subscription must be cancelled
    // before the test returns.
    Subscription sub = registerGlobalEvent<SetInitPic>([&](const SetInitPic &event) { initial.append(event); });
    const QList<PicItem> pictures = drive(styles->initPanelList(loginCategories())).value_or(QList<PicItem>());
    ASSERT_EQ(pictures.size(), 10);
    // The event comes through the bus and may arrive after the list was returned, so the test
    // pumps for it.
    ASSERT_TRUE(pumpUntil([&] { return !initial.isEmpty(); }));
    EXPECT_EQ(initial[0].url, cdn->url(QStringLiteral("mix_style/oil_01.png?v=2")));
    EXPECT_EQ(initial[0].item, pictures[0]);
    // The page was kept: the sheet's first tab asks nothing more.
    EXPECT_EQ(drive(styles->getMixStyleList(3)).list, pictures);
    EXPECT_EQ(backend->requests(QStringLiteral("api/editor/mixStyleList")).size(), 1);

    // Without categories nothing is asked and no style is set: an empty list, not a failed one.
    EXPECT_EQ(drive(styles->initPanelList({})), std::optional<QList<PicItem>>(QList<PicItem>()));
    TestSupport::drainEvents();
    EXPECT_EQ(initial.size(), 1);
    // A backend that gives no list: a failure, told apart from an empty category.
    backend->setFault(QStringLiteral("api/editor/mixStyleList"), BackendDouble::Fault::status500);
    // Category 3 is in the cache by now, so the nullopt also shows that `initPanelList` asks the
    // backend itself and does not fall back on the kept page.
    EXPECT_EQ(drive(styles->initPanelList(loginCategories())), std::nullopt);
    TestSupport::drainEvents();
    EXPECT_EQ(initial.size(), 1);
    sub.cancel();
}
