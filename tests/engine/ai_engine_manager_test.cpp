/*
 * Checks how the engine list, its current mark and its JSON file change together when entries are
 * looked up, added, chosen, modified or deleted. Most tests write a starting file, run one or more
 * manager operations through runTask, then compare the file's exact bytes and the in-memory list
 * with what is expected. Several managers on one path stand for separate windows or a later start,
 * and one test uses two real processes. The last part covers single entries, with their default
 * settings, generated ids and display names.
 */
#include "engine/ai_engine_manager.h"

#include "core/json.h"

#include "model/raw_file.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

namespace {

using TestSupport::runTask;

// Compared byte for byte, so key order and spacing matter. The word true occurs just once, as the
// value of curUse, which lets tests derive the non-current form with replace("true", "false").
const QByteArray trialJson = R"({"id":"-9","engine":"server","name":null,"curUse":true,"stableDiffusionCfg":{"host":""}})";

// A Stable Diffusion entry as the file holds it.
QByteArray sdJson(const char *id, bool current, const char *host = "http://127.0.0.1:7860")
{
    // Key order must match what a save writes, because the result is compared with the file as raw
    // bytes.
    return QByteArray(R"({"id":")") + id + R"(","engine":"stable_diffusion","name":null,"curUse":)"
        + (current ? "true" : "false") + R"(,"stableDiffusionCfg":{"host":")" + host + R"("}})";
}

// The host is empty, as in the trial entry, but engine is "private", the kind that a look-up
// removes from the list.
QByteArray privateJson(const char *id, bool current)
{
    return QByteArray(R"({"id":")") + id + R"(","engine":"private","name":null,"curUse":)"
        + (current ? "true" : "false") + R"(,"stableDiffusionCfg":{"host":""}})";
}

QByteArray listJson(const QList<QByteArray> &entries)
{
    // Joins without spaces, as a save does; an empty list gives {"list":[]}.
    return R"({"list":[)" + entries.join(',') + "]}";
}

// The same list written with spaces, as no save of the program writes it: a file that still
// reads like this afterwards was not written.
QByteArray untouchedForm(const QList<QByteArray> &entries)
{
    return "{ \"list\" : [ " + entries.join(" , ") + " ] }\n";
}

AIEngineItemEntity sdEntry(const QString &id, const QString &host = "http://127.0.0.1:7860")
{
    // The entry starts as not current, so a current mark seen after add or use was set by the
    // manager and not brought in by the argument.
    AIEngineItemEntity e = AIEngineItemEntity::newDefEntity(false, "stable_diffusion", id);
    e.stableDiffusionCfg = StableDiffusionConnCfg::defCfg(host);
    return e;
}

// Renders order and current mark in one comparable value: entry 2 as current, followed by 1, gives
// {"2*", "1"}.
QStringList ids(const QList<AIEngineItemEntity> &list)
{
    QStringList out;
    for (const AIEngineItemEntity &e : list)
        out.append(e.id + (e.curUse ? "*" : ""));
    return out;
}

// Members are initialised in the order they are declared, so usrPath must come before path, and
// path before engines. The manager is built before SetUp creates the directory.
class AIEngineManagerTest : public ::testing::Test {
protected:
    void SetUp() override { QDir().mkpath(usrPath); }

    QStringList asideFiles() const { return QDir(usrPath).entryList({"ai_cfg.json.bad-*"}, QDir::Files); }

    QString usrPath = TestSupport::dataDir() + "/Usr";
    QString path = AIEngineManager::filePathIn(usrPath);
    AIEngineManager engines{path};
};

TEST_F(AIEngineManagerTest, aFreshInstallationGetsTheTrialEngineOnce)
{
    EXPECT_EQ(path, usrPath + "/ai_cfg.json");
    EXPECT_EQ(runTask(engines.getCurrent()), std::nullopt) << "no file: no engine";
    // Looking up the current engine must not create the file; that is left to createTrialEngine.
    EXPECT_FALSE(QFile::exists(path));

    ASSERT_TRUE(runTask(engines.createTrialEngine()));
    EXPECT_EQ(RawFile::read(path), listJson({trialJson}));

    // A later start finds it and writes nothing.
    RawFile::write(path, untouchedForm({trialJson}));
    // A second manager on the same path has no list in memory from the first, so what it returns
    // has to come from the file.
    AIEngineManager nextStart(path);
    ASSERT_TRUE(runTask(nextStart.createTrialEngine()));
    EXPECT_EQ(RawFile::read(path), untouchedForm({trialJson}));
    const auto current = runTask(nextStart.getCurrent());
    ASSERT_TRUE(current);
    EXPECT_EQ(current->id, "-9");
    EXPECT_EQ(current->stableDiffusionCfg->host, "");
}

TEST_F(AIEngineManagerTest, aListWithoutTheTrialEngineGetsItBackFirstAndCurrent)
{
    RawFile::write(path, listJson({sdJson("1", true), sdJson("2", false)}));
    ASSERT_TRUE(runTask(engines.createTrialEngine()));
    // Only one entry may be current, so entry 1 loses its mark when the trial engine is put in
    // front of it.
    EXPECT_EQ(RawFile::read(path), listJson({trialJson, sdJson("1", false), sdJson("2", false)}));
}

TEST_F(AIEngineManagerTest, addPutsANewEntryFirstAndReplacesAKnownOneInPlace)
{
    ASSERT_TRUE(runTask(engines.createTrialEngine()));
    ASSERT_TRUE(runTask(engines.add(sdEntry("1"))));
    ASSERT_TRUE(runTask(engines.add(sdEntry("2"))));
    // Each add goes to the head and takes the mark, so adding 1 and then 2 leaves 2 current and
    // the trial entry last.
    EXPECT_EQ(ids(engines.list()), (QStringList{"2*", "1", "-9"}));

    AIEngineItemEntity renamed = sdEntry("1", "http://10.0.0.2:7860");
    renamed.nickname = "studio";
    ASSERT_TRUE(runTask(engines.add(renamed)));
    // A known id keeps its position, here the middle, but still becomes the current entry.
    EXPECT_EQ(ids(engines.list()), (QStringList{"2", "1*", "-9"}));
    EXPECT_EQ(RawFile::read(path),
              listJson({sdJson("2", false),
                        R"({"id":"1","engine":"stable_diffusion","name":"studio","curUse":true,)"
                        R"("stableDiffusionCfg":{"host":"http://10.0.0.2:7860"}})",
                        QByteArray(trialJson).replace("true", "false")}));
}

TEST_F(AIEngineManagerTest, useSwitchesTheCurrentEntryAndWritesNothingWhenItAlreadyIs)
{
    const QList<QByteArray> stored = {trialJson, sdJson("1", false)};
    RawFile::write(path, untouchedForm(stored));
    // The result is false both for an entry that is already current and for an unknown id. The
    // spaced text surviving afterwards shows that neither call saved the file.
    EXPECT_FALSE(runTask(engines.use(AIEngineItemEntity::newDefEntity(false, "server", "-9"))));
    EXPECT_FALSE(runTask(engines.use(sdEntry("404")))) << "not in the list";
    EXPECT_EQ(RawFile::read(path), untouchedForm(stored));

    EXPECT_TRUE(runTask(engines.use(sdEntry("1"))));
    EXPECT_EQ(RawFile::read(path), listJson({QByteArray(trialJson).replace("true", "false"), sdJson("1", true)}));

    RawFile::write(path, listJson({}));
    EXPECT_FALSE(runTask(engines.use(sdEntry("1")))) << "empty list";
}

TEST_F(AIEngineManagerTest, modifyReplacesByIdAndAnUnknownIdWritesNothing)
{
    const QList<QByteArray> stored = {sdJson("1", true), sdJson("2", false)};
    RawFile::write(path, untouchedForm(stored));
    // Unlike use, modify reports success for an unknown id even though it changes nothing.
    ASSERT_TRUE(runTask(engines.modify(sdEntry("3", "http://x:1"))));
    EXPECT_EQ(RawFile::read(path), untouchedForm(stored));

    ASSERT_TRUE(runTask(engines.modify(sdEntry("2", "http://x:1"))));
    EXPECT_EQ(RawFile::read(path), listJson({sdJson("1", true), sdJson("2", false, "http://x:1")}));
}

TEST_F(AIEngineManagerTest, delOfTheCurrentEntryMakesTheHeadCurrentAndTheLastDeletionWritesAnEmptyList)
{
    RawFile::write(path, listJson({trialJson, sdJson("1", false), sdJson("2", false)}));
    // Entry 1 is not the current one, so deleting it must leave the mark on the trial entry.
    ASSERT_TRUE(runTask(engines.del(sdEntry("1"))));
    EXPECT_EQ(RawFile::read(path), listJson({trialJson, sdJson("2", false)})) << "the current entry stays";

    // Moves the mark to 2 first, so that the next deletion hits the current entry and the mark has
    // to pass to the head, the trial entry.
    ASSERT_TRUE(runTask(engines.use(sdEntry("2"))));
    ASSERT_TRUE(runTask(engines.del(sdEntry("2"))));
    EXPECT_EQ(RawFile::read(path), listJson({trialJson}));

    ASSERT_TRUE(runTask(engines.del(AIEngineItemEntity::newDefEntity(false, "server", "-9"))));
    EXPECT_EQ(RawFile::read(path), R"({"list":[]})");
    EXPECT_EQ(runTask(engines.getCurrent()), std::nullopt);
}

TEST_F(AIEngineManagerTest, privateEntriesArePurgedOnePerLookUp)
{
    // The mark starts on 12, yet the first look-up drops only 10 and makes the new head, 11,
    // current, although that is private too. The second look-up drops 11 and returns 12.
    RawFile::write(path, listJson({privateJson("10", false), privateJson("11", false), sdJson("12", true)}));
    auto current = runTask(engines.getCurrent());
    ASSERT_TRUE(current);
    EXPECT_EQ(current->id, "11");
    EXPECT_EQ(RawFile::read(path), listJson({privateJson("11", true), sdJson("12", false)}));

    current = runTask(engines.getCurrent());
    ASSERT_TRUE(current);
    EXPECT_EQ(current->id, "12");
    EXPECT_EQ(RawFile::read(path), listJson({sdJson("12", true)}));
}

TEST_F(AIEngineManagerTest, aLonePrivateEntryYieldsNoEngineAndStaysInTheFile)
{
    const QList<QByteArray> stored = {privateJson("10", true)};
    RawFile::write(path, untouchedForm(stored));
    // The second pass shows that the look-up gives the same answer again and that the entry is not
    // purged later.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(runTask(engines.getCurrent()), std::nullopt);
        EXPECT_EQ(RawFile::read(path), untouchedForm(stored));
    }
}

TEST_F(AIEngineManagerTest, getCurrentSeesAnotherWindowsChange)
{
    ASSERT_TRUE(runTask(engines.createTrialEngine()));
    // This manager changes the file behind the back of engines, whose own copy was made before
    // entry 5 existed. The look-up must therefore read the file again.
    AIEngineManager listWindow(path);
    ASSERT_TRUE(runTask(listWindow.add(sdEntry("5"))));
    const auto current = runTask(engines.getCurrent());
    ASSERT_TRUE(current);
    EXPECT_EQ(current->id, "5");
}

TEST_F(AIEngineManagerTest, changesAreMadeOnTheNewestFileSoNoWindowUndoesAnother)
{
    ASSERT_TRUE(runTask(engines.createTrialEngine()));
    AIEngineManager dialogWindow(path);
    ASSERT_TRUE(runTask(dialogWindow.add(sdEntry("5"))));
    // This window's copy still has only the trial engine.
    ASSERT_TRUE(runTask(engines.add(sdEntry("6"))));
    EXPECT_EQ(ids(engines.list()), (QStringList{"6*", "5", "-9"}));
    // Memory and file must agree after the merge, in order and in every compared field.
    EXPECT_EQ(AIEngineListEntity::fromJson(Json::parse(RawFile::read(path).toStdString())).list, engines.list());
}

TEST_F(AIEngineManagerTest, aDamagedListIsKeptAsideAndReplacedByTheTrialEngine)
{
    // In order: cut-off JSON, an array where an object is expected, a settings value of the wrong
    // type, a numeric id, and an entry without curUse. The last three are valid JSON, so damage
    // also covers wrong fields.
    const QByteArray cases[] = {
        "{\"list\":[",
        "[]",
        R"({"list":[{"id":"1","engine":"stable_diffusion","name":null,"curUse":true,"stableDiffusionCfg":"x"}]})",
        R"({"list":[{"id":1,"engine":"stable_diffusion","name":null,"curUse":true,"stableDiffusionCfg":null}]})",
        R"({"list":[{"id":"1","engine":"stable_diffusion","name":null,"stableDiffusionCfg":null}]})",
    };
    for (const QByteArray &content : cases) {
        // Starts each case with an empty directory; otherwise the set-aside file of the previous
        // case would break the count of one below.
        QDir(usrPath).removeRecursively();
        QDir().mkpath(usrPath);
        RawFile::write(path, content);
        AIEngineManager startUp(path);
        const auto current = runTask(startUp.getCurrent());
        ASSERT_TRUE(current) << content.constData();
        EXPECT_EQ(current->id, "-9");
        EXPECT_EQ(RawFile::read(path), listJson({trialJson})) << content.constData();
        const QStringList aside = asideFiles();
        ASSERT_EQ(aside.size(), 1) << content.constData();
        // The set-aside copy must hold the damaged bytes unchanged, so that the user's data can
        // still be recovered by hand.
        EXPECT_EQ(RawFile::read(usrPath + "/" + aside[0]), content);
    }
}

TEST_F(AIEngineManagerTest, theEngineListWindowReadingADamagedFileShowsTheTrialEngineWhichTheNextChangeKeeps)
{
    RawFile::write(path, "not json");
    // Loading reports false but still leaves the trial engine in the list, so the window has
    // something to show.
    EXPECT_FALSE(engines.loadFromFile());
    EXPECT_EQ(ids(engines.list()), QStringList{"-9*"});
    ASSERT_TRUE(runTask(engines.createTrialEngine()));
    EXPECT_EQ(RawFile::read(path), listJson({trialJson}));
}

TEST_F(AIEngineManagerTest, aMissingOrEmptyFileLeavesTheListInMemory)
{
    ASSERT_TRUE(runTask(engines.createTrialEngine()));
    // An object without a list counts as empty, not as damaged: the list in memory stays and no
    // file is set aside.
    for (const QByteArray &content : {QByteArray(), QByteArray("{}")}) {
        RawFile::write(path, content);
        EXPECT_FALSE(engines.loadFromFile(true));
        EXPECT_EQ(ids(engines.list()), QStringList{"-9*"});
    }
    QFile::remove(path);
    EXPECT_FALSE(engines.loadFromFile(true));
    EXPECT_EQ(ids(engines.list()), QStringList{"-9*"});
    EXPECT_TRUE(asideFiles().isEmpty());
}

TEST(AIEngineItemEntityTest, newEntriesByKind)
{
    struct Case {
        QString engine;
        std::optional<StableDiffusionConnCfg> cfg;
    };
    // An empty host still means that settings are present, while an unknown kind has none at all;
    // the comparison keeps these two apart.
    const Case cases[] = {
        {"stable_diffusion", StableDiffusionConnCfg::defCfg("http://127.0.0.1:7860")},
        {"server", StableDiffusionConnCfg::defCfg("")},
        {"private", StableDiffusionConnCfg::defCfg("")},
        {"other", std::nullopt},
    };
    for (const Case &c : cases) {
        // No id is passed, so one is generated, and the file name check below uses whatever it
        // turned out to be.
        const AIEngineItemEntity e = AIEngineItemEntity::newDefEntity(true, c.engine);
        EXPECT_EQ(e.stableDiffusionCfg, c.cfg) << c.engine.toStdString();
        EXPECT_TRUE(e.curUse);
        EXPECT_FALSE(e.nickname);
        if (c.engine != "other") {
            EXPECT_EQ(e.cfgFileName(), c.engine + "_" + e.id + ".json") << "a made id names a file";
        }
    }
    EXPECT_NE(AIEngineItemEntity::newDefEntity().id, AIEngineItemEntity::newDefEntity().id);
    EXPECT_EQ(AIEngineItemEntity::newDefEntity().engine, "stable_diffusion");
}

TEST(AIEngineItemEntityTest, displayNames)
{
    // The brackets show where a name came from: "<engine_sd>" went through the look-up, while
    // "studio" is the nickname itself.
    const LangLookup lookup = [](const QString &key) { return "<" + key + ">"; };
    struct Case {
        QString engine;
        std::optional<QString> nickname;
        QString name;
    };
    // A server entry ignores its nickname. For the other kinds a nickname that is set wins, even
    // an empty one, and only a missing one falls back to the translated name.
    const Case cases[] = {
        {"server", "mine", "<engine_trial>"}, {"stable_diffusion", "", ""},
        {"stable_diffusion", "studio", "studio"}, {"stable_diffusion", std::nullopt, "<engine_sd>"},
        {"private", std::nullopt, "<engine_trial>"}, {"private", "group", "group"},
    };
    for (const Case &c : cases) {
        AIEngineItemEntity e = AIEngineItemEntity::newDefEntity(false, c.engine, "1");
        e.nickname = c.nickname;
        EXPECT_EQ(e.name(lookup), c.name) << c.engine.toStdString();
    }
}

// Two windows (processes) adding engines to one list at the same time lose nothing.
TEST_F(AIEngineManagerTest, twoProcessesAddingAtOnceKeepBothChanges)
{
    ASSERT_TRUE(runTask(engines.createTrialEngine()));
    QProcess mainWindow;
    QProcess listWindow;
    mainWindow.setProcessChannelMode(QProcess::ForwardedChannels);
    listWindow.setProcessChannelMode(QProcess::ForwardedChannels);
    // Each helper gets its own id prefix and a count: the first adds 1000 to 10019, the second
    // 2000 to 20019, so no id is shared. Both are started before either is waited for, so that
    // their writes can overlap.
    mainWindow.start(TestSupport::helperPath("engine_test_helper"), {path, "100", "20"});
    listWindow.start(TestSupport::helperPath("engine_test_helper"), {path, "200", "20"});
    ASSERT_TRUE(mainWindow.waitForFinished(30000));
    ASSERT_TRUE(listWindow.waitForFinished(30000));
    EXPECT_EQ(mainWindow.exitCode(), 0);
    EXPECT_EQ(listWindow.exitCode(), 0);

    // Called for its side effect: it brings the helpers' changes into this manager's list, which
    // so far holds only the trial engine.
    runTask(engines.getCurrent());
    QSet<QString> seen;
    int current = 0;
    for (const AIEngineItemEntity &e : engines.list()) {
        seen.insert(e.id);
        current += e.curUse ? 1 : 0;
    }
    // 20 entries from each helper plus the trial engine make 41. The size is taken from the list
    // and not from the set, which would hide duplicates.
    EXPECT_EQ(engines.list().size(), 41);
    EXPECT_EQ(current, 1);
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(seen.contains("100" + QString::number(i))) << i;
        EXPECT_TRUE(seen.contains("200" + QString::number(i))) << i;
    }
    EXPECT_TRUE(seen.contains("-9"));
}

} // namespace
