/*
 * Exercises how an engine loads, keeps, merges, saves and deletes its settings file, using real
 * files in the test data folder. Tests plant raw bytes, run the engine's tasks through
 * TestSupport::runTask, then compare the object in memory with the bytes on disk. Loading has to
 * come before saving: an engine that has not loaded refuses to write. Engines built from the same
 * entry share one file and so stand for several windows, whose saves must merge instead of
 * overwriting each other. The merge rule is also tested by itself, without files, and once more
 * with two real processes.
 */
#include "engine/abs_ai_engine.h"
#include "engine/ai_engine_manager.h"
#include "engine/engine_config_merge.h"
#include "engine/stable_diffusion_const.h"

#include "core/json.h"
#include "net/assets_cloud_storage.h"

#include "fake_engine.h"
#include "model/raw_file.h"
#include "support/test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

// Failures show the configuration as its file would hold it.
void PrintTo(const StableDiffusionGlobalCfg &cfg, std::ostream *out)
{
    *out << cfg.toJson().dump();
}

namespace {

// One advanced entry of a default configuration, as the file holds it.
QByteArray defaultEntry(const char *picDiff)
{
    // Key order and number spelling matter here because the result is compared byte for byte.
    // picDiff is pasted in as text, so "0.35" appears exactly as passed. text_strength is written
    // as the integer 7, while textDistort_Strength keeps its point as 7.0.
    return QByteArray(R"({"model":"","sampling":"DPM++ 2M Karras","sampling_step":30,"text_strength":7,)"
                      R"("random_seed":-1,"pic_diff":)")
        + picDiff + R"(,"artFusionModel":"Canny","style_strength":1.0,"detail_strength":200,)"
                    R"("textDistort_Strength":7.0,"fixHD":true})";
}

QByteArray defaultAdvanceds()
{
    // The operations differ in pic_diff alone: repaint has 0.75, similarity_graph 0.4 and the rest
    // 0.35. Their order is part of the expected bytes.
    return QByteArray(R"({"text_to_pic":)") + defaultEntry("0.35") + R"(,"repaint":)" + defaultEntry("0.75")
        + R"(,"ai_matting":)" + defaultEntry("0.35") + R"(,"expand_pic":)" + defaultEntry("0.35")
        + R"(,"line_draft_coloring":)" + defaultEntry("0.35") + R"(,"non_destructive":)" + defaultEntry("0.35")
        + R"(,"similarity_graph":)" + defaultEntry("0.4") + R"(,"art_fusion":)" + defaultEntry("0.35") + "}";
}

// Returns the names in the order the map iterates them, without sorting, so that a comparison also
// checks the order in which entries were read or added.
QStringList advancedNames(const StableDiffusionGlobalCfg &cfg)
{
    QStringList names;
    for (const auto &[name, entry] : cfg.advanceds)
        names.append(QString::fromStdString(name));
    return names;
}

// Same order as in defaultAdvanceds(); the lists are compared element by element, so a reordered
// default fails too.
const QStringList allDefaultNames = {"text_to_pic", "repaint", "ai_matting", "expand_pic", "line_draft_coloring",
                                     "non_destructive", "similarity_graph", "art_fusion"};

// Gives each test a user folder inside the test data folder, plus the storage and engine manager
// that its engines share. Engines made by one test therefore see the same files and the same list
// of stored engines.
class EngineConfigTest : public ::testing::Test {
protected:
    void SetUp() override { QDir().mkpath(usrPath); }

    // With the default arguments the settings file is stable_diffusion_1700000000000.json, the
    // name several tests write by hand before loading. A test that passes another id has to use
    // that id in its path as well.
    AIEngineItemEntity entry(const QString &engine = "stable_diffusion", const QString &id = "1700000000000")
    {
        AIEngineItemEntity e = AIEngineItemEntity::newDefEntity(false, engine, id);
        return e;
    }

    // Each call builds a separate engine with its own state in memory. Two calls with the same
    // entry give two independent views of one file, which is how the tests imitate two open
    // windows.
    std::unique_ptr<FakeEngine> engine(const AIEngineItemEntity &e,
                                       AIEngineKind kind = AIEngineKind::stable_diffusion)
    {
        return std::make_unique<FakeEngine>(kind, e, AIEngineContext{usrPath, storage, engines});
    }

    QString file(const QString &name) const { return usrPath + "/" + name; }

    // The files of the test's data folder, relative to it, with the folder's own bookkeeping left out.
    QStringList dataFiles() const
    {
        QStringList files;
        // QDir::Hidden makes dot files count as well, and the search goes into subfolders, so a
        // stray file is found wherever it lands below the data folder.
        QDirIterator it(TestSupport::dataDir(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(QDir(TestSupport::dataDir()).relativeFilePath(it.next()));
        // QDirIterator promises no particular order; sorting makes the list comparable.
        files.sort();
        return files;
    }

    // Must stay declared before engines: members are initialized in declaration order, and the
    // manager's file path is computed from usrPath.
    QString usrPath = TestSupport::dataDir() + "/Usr";
    std::shared_ptr<AssetsCloudStorage> storage = std::make_shared<AssetsCloudStorage>();
    std::shared_ptr<AIEngineManager> engines = std::make_shared<AIEngineManager>(AIEngineManager::filePathIn(usrPath));
};

// Without a file, loading supplies the defaults in memory and leaves the disk alone; the file
// appears with the first flush. The exact comparison catches a real such as 1.0 being written as
// 1, as well as any change in key order.
TEST_F(EngineConfigTest, defaultsAreWrittenByteForByteWithRealsKeepingTheirPoint)
{
    auto sd = engine(entry("stable_diffusion", "123"));
    TestSupport::runTask(sd->loadConfig());
    EXPECT_FALSE(QFile::exists(file("stable_diffusion_123.json"))) << "loading never writes";
    ASSERT_TRUE(TestSupport::runTask(sd->flushConfig()));
    EXPECT_EQ(RawFile::read(file("stable_diffusion_123.json")),
              R"({"stable_diffusion":{"host":"http://127.0.0.1:7860","modelList":[]},"advanceds":)" + defaultAdvanceds()
                  + "}");
}

// A save that cannot read the file back (gone, or no longer a file) and then cannot write it
// leaves the engine's settings in memory as they were: the next save can still write them.
TEST_F(EngineConfigTest, aFailedSaveOverAnUnreadableFileKeepsTheSettingsInMemory)
{
    auto sd = engine(entry("stable_diffusion", "124"));
    TestSupport::runTask(sd->loadConfig());
    sd->getConfig()->stableDiffusion.host = "http://127.0.0.1:7861";
    // A copy of the value, not of the pointer. Comparing the pointer's object with itself later
    // would pass even if the failed save had changed it.
    const StableDiffusionGlobalCfg before = *sd->getConfig();
    // A folder where the file belongs: neither read nor written.
    ASSERT_TRUE(QDir().mkpath(file("stable_diffusion_124.json")));
    EXPECT_FALSE(TestSupport::runTask(sd->flushConfig()));
    EXPECT_EQ(*sd->getConfig(), before);

    // With the folder out of the way the path can be written again. Finding port 7861 in the file
    // then shows that the edit outlived the failed save.
    ASSERT_TRUE(QDir(file("stable_diffusion_124.json")).removeRecursively());
    ASSERT_TRUE(TestSupport::runTask(sd->flushConfig()));
    EXPECT_TRUE(RawFile::read(file("stable_diffusion_124.json")).contains("http://127.0.0.1:7861"));
}

// The id -9 is accepted for the server engine, although a negative id such as -1 is refused for
// stable_diffusion further down. The file has no modelList, and the save adds it as an empty list
// right after the host.
TEST_F(EngineConfigTest, theTrialEngineUsesServerMinus9)
{
    auto server = engine(entry("server", "-9"), AIEngineKind::server);
    EXPECT_EQ(server->cfgFile(), file("server_-9.json"));
    RawFile::write(file("server_-9.json"), R"({"stable_diffusion":{"host":"h"},"advanceds":{}})");
    EXPECT_EQ(TestSupport::runTask(server->loadConfig())->stableDiffusion.host, "h");
    ASSERT_TRUE(TestSupport::runTask(server->flushConfig()));
    EXPECT_TRUE(RawFile::read(file("server_-9.json")).startsWith(R"({"stable_diffusion":{"host":"h","modelList":[]})"));
}

// An empty stable_diffusion object is not the same as a missing file: the host stays empty here,
// whereas a missing file yields the default host with port 7860. An empty advanceds object, in
// contrast, is filled with all the default operations.
TEST_F(EngineConfigTest, emptyPartsLoadAsNoHostNoModelsAndTheDefaultSettings)
{
    RawFile::write(file("stable_diffusion_1700000000000.json"), R"({"stable_diffusion": {}, "advanceds": {}})");
    auto sd = engine(entry());
    const auto cfg = TestSupport::runTask(sd->loadConfig());
    EXPECT_EQ(cfg->stableDiffusion.host, "");
    EXPECT_TRUE(cfg->stableDiffusion.modelList.isEmpty());
    EXPECT_EQ(advancedNames(*cfg), allDefaultNames);
    EXPECT_EQ(cfg->advanced(AIOperateKey::similarity_graph)->pic_diff, 0.4);
}

// A file that lists some operations is not topped up with the other defaults; art_fusion is the
// exception. It is appended at the end when absent or null, so repaint alone becomes repaint,
// art_fusion. An entry that is already there keeps its place and its values.
TEST_F(EngineConfigTest, onlyAMissingArtFusionEntryIsAddedOnLoad)
{
    struct Case {
        QByteArray advanceds;
        QStringList names;
    };
    // The pic_diff of 0.5 differs from the art_fusion default of 0.35, so the last check can tell
    // a kept entry from an added one. This local hides the fixture's entry(), hence this->entry()
    // in the loop.
    const QByteArray entry = defaultEntry("0.5");
    const Case cases[] = {
        {R"({"repaint":)" + entry + "}", {"repaint", "art_fusion"}},
        {R"({"text_to_pic":)" + entry + R"(,"art_fusion":null})", {"text_to_pic", "art_fusion"}},
        {R"({"art_fusion":)" + entry + R"(,"text_to_pic":)" + entry + "}", {"art_fusion", "text_to_pic"}},
    };
    for (const Case &c : cases) {
        RawFile::write(file("stable_diffusion_1700000000000.json"), R"({"advanceds":)" + c.advanceds + "}");
        auto sd = engine(this->entry());
        const auto cfg = TestSupport::runTask(sd->loadConfig());
        EXPECT_EQ(advancedNames(*cfg), c.names) << c.advanceds.constData();
        // In the third case alone art_fusion comes first, because the file itself supplied it; in
        // the other two it was added and must equal the default.
        EXPECT_EQ(*cfg->advanced(AIOperateKey::art_fusion),
                  c.names.first() == "art_fusion" ? StableDiffusionAdvanceCfg::fromJson(Json::parse(entry.toStdString()))
                                                  : StableDiffusionAdvanceCfg::defCfg());
    }
}

TEST_F(EngineConfigTest, aLoadWithoutForceKeepsTheObjectAndAForcedLoadRereadsButKeepsItWhenTheFileIsGone)
{
    const QString path = file("stable_diffusion_1700000000000.json");
    RawFile::write(path, R"({"stable_diffusion":{"host":"http://a:1"}})");
    auto sd = engine(entry());
    const auto first = TestSupport::runTask(sd->loadConfig());
    RawFile::write(path, R"({"stable_diffusion":{"host":"http://b:2"}})");
    // Compares pointers, so the second load must hand back the very same object. Its host still
    // has port 1 although the file already says port 2.
    EXPECT_EQ(TestSupport::runTask(sd->loadConfig()), first);
    EXPECT_EQ(first->stableDiffusion.host, "http://a:1");

    const auto forced = TestSupport::runTask(sd->loadConfig(true));
    EXPECT_EQ(forced->stableDiffusion.host, "http://b:2");
    EXPECT_EQ(sd->getConfig(), forced);

    // From here on the forced load finds nothing to read. It must return the object already held
    // instead of replacing the user's settings with defaults; a file of nothing but whitespace is
    // treated the same way.
    QFile::remove(path);
    EXPECT_EQ(TestSupport::runTask(sd->loadConfig(true)), forced) << "a forced load of a missing file keeps the copy";
    RawFile::write(path, "  \n");
    EXPECT_EQ(TestSupport::runTask(sd->loadConfig(true)), forced) << "an empty file counts as missing";
}

// Before a load, each getConfig() call answers with a new default object, so edits to it are lost
// and flushConfig() returns false without creating a file. Callers must load first if a change is
// to last.
TEST_F(EngineConfigTest, getConfigBeforeLoadingIsAFreshDefaultThatIsNeitherKeptNorWritten)
{
    auto privateEngine = engine(entry("private", "77"), AIEngineKind::private_server);
    // Set before both calls to show the difference: getConfig() before loading ignores this host,
    // while loadConfig() without a file uses it in the defaults.
    privateEngine->privateHost = "http://10.0.0.5:8001";
    const auto fresh = privateEngine->getConfig();
    EXPECT_EQ(fresh->stableDiffusion.host, "http://127.0.0.1:7860") << "also the private engine answers defCfg";
    EXPECT_NE(privateEngine->getConfig(), fresh);
    EXPECT_FALSE(TestSupport::runTask(privateEngine->flushConfig()));
    EXPECT_FALSE(QFile::exists(file("private_77.json")));

    // Loading without a file gives the private defaults: the group's task server.
    EXPECT_EQ(TestSupport::runTask(privateEngine->loadConfig())->stableDiffusion.host, "http://10.0.0.5:8001");
}

// setAdvanced() replaces the whole map and does not merge entry by entry. After the call
// expand_pic is the single operation left, and the save does not bring back the other defaults or
// art_fusion.
TEST_F(EngineConfigTest, setAdvancedBeforeLoadingWritesNothingAndAfterLoadingReplacesAndWrites)
{
    auto sd = engine(entry("stable_diffusion", "5"));
    AdvanceCfgMap mine;
    mine["expand_pic"] = StableDiffusionAdvanceCfg::defCfg(0.6);
    // Clears the optional value. The file then holds "fixHD":null, so the key stays present and an
    // unset switch remains distinguishable from false.
    mine["expand_pic"].fixHD.reset();
    EXPECT_FALSE(TestSupport::runTask(sd->setAdvanced(mine)));
    EXPECT_FALSE(QFile::exists(file("stable_diffusion_5.json")));

    TestSupport::runTask(sd->loadConfig());
    ASSERT_TRUE(TestSupport::runTask(sd->setAdvanced(mine)));
    EXPECT_EQ(sd->getConfig()->advanceds, mine);
    const QByteArray bytes = RawFile::read(file("stable_diffusion_5.json"));
    EXPECT_TRUE(bytes.endsWith(R"("advanceds":{"expand_pic":{"model":"","sampling":"DPM++ 2M Karras","sampling_step":30,)"
                               R"("text_strength":7,"random_seed":-1,"pic_diff":0.6,"artFusionModel":"Canny",)"
                               R"("style_strength":1.0,"detail_strength":200,"textDistort_Strength":7.0,"fixHD":null}}})"))
        << bytes.constData();
}

// Shows what one load and save does to loosely typed input: the numeric host 7860 becomes the text
// "7860", a null sha256 becomes empty text, and a pic_diff of 1 is written as 1.0. Keys missing
// from repaint come back as null instead of their defaults, and the unknown key is dropped.
TEST_F(EngineConfigTest, settingsKeepTheirTypesAndMissingKeysStayEmpty)
{
    const QString path = file("stable_diffusion_9.json");
    RawFile::write(path, R"({"stable_diffusion":{"host":7860,"modelList":[{"title":"v1.5 [abc]","model_name":"v1.5",)"
                         R"("sha256":null}]},"advanceds":{"repaint":{"pic_diff":1,"sampling_step":25,"model":"v1.5",)"
                         R"("unknown":"x"}}})");
    auto sd = engine(entry("stable_diffusion", "9"));
    const auto cfg = TestSupport::runTask(sd->loadConfig());
    EXPECT_EQ(cfg->stableDiffusion.host, "7860");
    ASSERT_EQ(cfg->stableDiffusion.modelList.size(), 1);
    EXPECT_EQ(cfg->stableDiffusion.modelList[0].sha256, "");
    ASSERT_TRUE(TestSupport::runTask(sd->flushConfig()));
    // art_fusion follows repaint because loading adds it when the file has none, and unlike
    // repaint it carries the full default values.
    EXPECT_EQ(RawFile::read(path),
              R"({"stable_diffusion":{"host":"7860","modelList":[{"title":"v1.5 [abc]","model_name":"v1.5","sha256":""}]},)"
              R"("advanceds":{"repaint":{"model":"v1.5","sampling":null,"sampling_step":25,"text_strength":null,)"
              R"("random_seed":null,"pic_diff":1.0,"artFusionModel":null,"style_strength":null,"detail_strength":null,)"
              R"("textDistort_Strength":null,"fixHD":null},"art_fusion":)"
                  + defaultEntry("0.35") + "}}");
}

// One wrong part rejects the whole file. Broken JSON, an array at the top, an entry that is text,
// a sampling_step of "30" or 30.5, and a model that is not an object all lead to the complete
// defaults. The old content is moved to a .bad- name, so the user's data can still be recovered.
TEST_F(EngineConfigTest, anUnreadableFileLoadsTheDefaultsAndIsKeptAside)
{
    const QByteArray cases[] = {
        "{not json",
        "[1,2]",
        R"({"advanceds":{"repaint":"fast"}})",
        R"({"advanceds":{"repaint":{"sampling_step":"30"}}})",
        R"({"advanceds":{"repaint":{"sampling_step":30.5}}})",
        R"({"stable_diffusion":{"modelList":["v1.5"]}})",
    };
    for (const QByteArray &content : cases) {
        // Starts each round with an empty folder; otherwise files set aside in earlier rounds
        // would be counted and the check for exactly one would fail.
        QDir(usrPath).removeRecursively();
        QDir().mkpath(usrPath);
        const QString path = file("stable_diffusion_3.json");
        RawFile::write(path, content);
        auto sd = engine(entry("stable_diffusion", "3"));
        const auto cfg = TestSupport::runTask(sd->loadConfig());
        EXPECT_EQ(*cfg, StableDiffusionGlobalCfg::defCfg()) << content.constData();
        EXPECT_FALSE(QFile::exists(path)) << content.constData();
        const QStringList aside = QDir(usrPath).entryList({"stable_diffusion_3.json.bad-*"}, QDir::Files);
        ASSERT_EQ(aside.size(), 1) << content.constData();
        // The file set aside must hold the original bytes unchanged, not a repaired or rewritten
        // form.
        EXPECT_EQ(RawFile::read(file(aside[0])), content);
    }
}

// Engine name and id become part of a file name, so an entry with an unexpected one gets no path
// at all. Loading then gives defaults, flushConfig() and writeCfg() return false, and delConfig()
// returns true because there is nothing to delete.
TEST_F(EngineConfigTest, anEntryTheProgramDidNotMakeNamesNoFile)
{
    struct Case {
        QString engine;
        QString id;
    };
    // Covers path steps in either part, an unknown engine, an empty id, a letter among the digits,
    // a negative id outside the server engine, full-width digits, which Unicode also counts as
    // digits, and an id of 20 digits. The 13 digits of the default id are accepted elsewhere.
    const Case cases[] = {
        {"stable_diffusion", "../../escaped"}, {"stable_diffusion", "1/../../escaped"}, {"server", "-9/../../x"},
        {"../../escaped", "1"},                {"stable_diffusion", ""},                {"stable_diffusion", "12a"},
        {"stable_diffusion", "-1"},            {"comfy", "1"},                          {"stable_diffusion", "１２"},
        {"stable_diffusion", "12345678901234567890"},
    };
    for (const Case &c : cases) {
        const std::string label = (c.engine + " / " + c.id).toStdString();
        AIEngineItemEntity e = entry(c.engine, c.id);
        auto sd = engine(e);
        EXPECT_FALSE(sd->cfgFile()) << label;
        const auto cfg = TestSupport::runTask(sd->loadConfig());
        EXPECT_EQ(*cfg, StableDiffusionGlobalCfg::defCfg()) << label;
        EXPECT_FALSE(TestSupport::runTask(sd->flushConfig())) << label;
        EXPECT_FALSE(TestSupport::runTask(sd->writeCfg("{}"))) << label;
        EXPECT_TRUE(TestSupport::runTask(sd->delConfig())) << label;
    }
    // Looks through the whole data folder and not just Usr, since a path with ".." in it could end
    // up one level higher.
    EXPECT_EQ(dataFiles(), QStringList{}) << "nothing was written anywhere";
    EXPECT_FALSE(QFile::exists(TestSupport::dataDir() + "/../escaped"));
}

// Deleting twice succeeds both times: the goal is that no file remains, so a file already gone
// counts as done.
TEST_F(EngineConfigTest, delConfigRemovesTheFileAndAMissingFileIsNoFailure)
{
    auto sd = engine(entry("stable_diffusion", "8"));
    TestSupport::runTask(sd->loadConfig());
    ASSERT_TRUE(TestSupport::runTask(sd->flushConfig()));
    EXPECT_TRUE(TestSupport::runTask(sd->delConfig()));
    EXPECT_FALSE(QFile::exists(file("stable_diffusion_8.json")));
    EXPECT_TRUE(TestSupport::runTask(sd->delConfig()));
}

// A host is the service it names: forms a server cannot tell apart count as the stored one.
TEST_F(EngineConfigTest, checkExistMatchesTheStoredServiceInAnyOfItsFormsAndNeverAnEmptyHost)
{
    // Stores an engine whose host is empty. Without it the last case would prove little, since an
    // empty query could then match nothing in any event.
    ASSERT_TRUE(TestSupport::runTask(engines->createTrialEngine()));  // host ""
    AIEngineItemEntity local = entry("stable_diffusion", "11");
    local.stableDiffusionCfg = StableDiffusionConnCfg::defCfg("http://192.168.1.7:7860");
    AIEngineItemEntity plain = entry("stable_diffusion", "12");
    plain.stableDiffusionCfg = StableDiffusionConnCfg::defCfg("https://render.example.com");
    AIEngineItemEntity ipv6 = entry("stable_diffusion", "13");
    ipv6.stableDiffusionCfg = StableDiffusionConnCfg::defCfg("http://[fd00::7]:7860");
    ASSERT_TRUE(TestSupport::runTask(engines->add(local)));
    ASSERT_TRUE(TestSupport::runTask(engines->add(plain)));
    ASSERT_TRUE(TestSupport::runTask(engines->add(ipv6)));
    // This engine is not added to the manager itself. checkExist() can find the others because
    // they share the manager given to each engine in its context.
    auto sd = engine(entry());
    // Scheme, host and port decide a match. Outer spaces, a path, a trailing slash and letter case
    // are ignored, and port 443 equals no port under https. Port 7861 instead of 7860, https
    // instead of http, or a missing scheme make it a different service.
    const std::pair<const char *, bool> cases[] = {
        {"http://192.168.1.7:7860", true},
        {"http://192.168.1.7:7860/", true},
        {"  http://192.168.1.7:7860/sdapi/v1/ ", true},
        {"HTTP://192.168.1.7:7860", true},
        {"https://RENDER.Example.com", true},
        {"https://render.example.com:443/", true},
        {"http://192.168.1.7:7861", false},
        {"https://192.168.1.7:7860", false},
        {"http://render.example.com", false},
        {"192.168.1.7:7860", false},
        {"http://[FD00::7]:7860/", true},
        {"http://[fd00::7]:7861", false},
        {"", false},
    };
    for (const auto &[host, exists] : cases)
        EXPECT_EQ(sd->checkExist(QString::fromUtf8(host)), exists) << host;
}

// A save writes the newest file with only the saving window's changes.
TEST(EngineConfigMergeTest, onlyWhatTheSavingWindowChangedReplacesTheNewestFile)
{
    const StableDiffusionModel m1{"v1-5.safetensors [6ce0161689]", "v1-5", "6ce0161689"};
    const StableDiffusionModel m2{"anime.ckpt [aa11bb22cc]", "anime", "aa11bb22cc"};
    StableDiffusionGlobalCfg base = StableDiffusionGlobalCfg::defCfg();
    base.stableDiffusion.modelList = {m1};
    using Change = std::function<void(StableDiffusionGlobalCfg &)>;
    // Copies base and applies the changes in the given order, leaving base as it was. Each
    // configuration in the table therefore differs from base by exactly the changes named in its
    // list.
    auto with = [&base](const std::vector<Change> &changes) {
        StableDiffusionGlobalCfg cfg = base;
        for (const Change &change : changes)
            change(cfg);
        return cfg;
    };
    const Change steps150 = [](auto &c) { c.advanced(AIOperateKey::text_to_pic)->sampling_step = 150; };
    const Change repaintSteps50 = [](auto &c) { c.advanced(AIOperateKey::repaint)->sampling_step = 50; };
    const Change fusionStrength = [](auto &c) { c.advanced(AIOperateKey::art_fusion)->style_strength = 0.5; };
    // Host and models change together because a model list belongs to the service it was read
    // from.
    const Change otherHost = [&m2](auto &c) {
        c.stableDiffusion.host = "http://10.0.0.2:7860";
        c.stableDiffusion.modelList = {m2};
    };
    // Names the same service as the host in base, written with a trailing slash; the merge must
    // not take the difference for a change.
    const Change trailingSlash = [](auto &c) { c.stableDiffusion.host = "http://127.0.0.1:7860/"; };
    const Change twoModels = [&m1, &m2](auto &c) { c.stableDiffusion.modelList = {m1, m2}; };
    const Change noExpand = [](auto &c) { c.advanceds.erase("expand_pic"); };
    // A name that is not among the defaults, standing for an operation that another window has
    // added.
    const Change fixHd = [](auto &c) { c.advanceds["fix_hd"] = StableDiffusionAdvanceCfg::defCfg(0.2); };

    // The inputs of a three-way merge and its result: newest is the file as it is now, loaded is
    // what this window read, mine is what it holds now. Differences between loaded and mine are
    // the window's changes, and written is newest with those applied.
    struct Case {
        const char *what;
        StableDiffusionGlobalCfg newest, loaded, mine, written;
    };
    // In the first case loaded is base and mine has text_to_pic at 150 steps, while newest has
    // repaint at 50; the result holds both. In the fifth, mine adds a model to the old host's
    // list, but newest already names another host, so that host keeps its own list.
    const Case cases[] = {
        {"my operation's settings go in, another window's settings stay", with({repaintSteps50}), base,
         with({steps150}), with({repaintSteps50, steps150})},
        {"my new host goes in with its models", with({fusionStrength}), base, with({otherHost}),
         with({fusionStrength, otherHost})},
        {"a host only cut to its origin is no change: another window's new host stays", with({otherHost}),
         with({trailingSlash}), with({steps150}), with({otherHost, steps150})},
        {"models read again from the service the file names go in", base, base, with({twoModels}), with({twoModels})},
        {"models of a service the file no longer names stay out", with({otherHost}), base, with({twoModels}),
         with({otherHost})},
        {"an operation I dropped goes, one another window added stays", with({fixHd}), base, with({noExpand}),
         with({fixHd, noExpand})},
        {"without a change the newest file stays as it is", with({otherHost, repaintSteps50}), base, base,
         with({otherHost, repaintSteps50})},
    };
    for (const Case &c : cases)
        EXPECT_EQ(EngineConfigMerge::merge(c.newest, c.loaded, c.mine), c.written) << c.what;
}

// The settings window saves on close after the connection dialog saved a new host and art fusion
// its strength: nothing of theirs is undone, and the window's own object then holds the file.
TEST_F(EngineConfigTest, aSaveKeepsWhatOtherWindowsSavedAfterItLoaded)
{
    const QString path = file("stable_diffusion_1700000000000.json");
    RawFile::write(path, R"({"stable_diffusion":{"host":"http://127.0.0.1:7860"},"advanceds":{}})");
    auto settings = engine(entry());
    auto connection = engine(entry());
    auto fusion = engine(entry());
    // Holds the window's shared object, not a copy. All three engines load before any of them
    // saves, so each starts from the same old state.
    const auto mine = TestSupport::runTask(settings->loadConfig());
    TestSupport::runTask(connection->loadConfig());
    TestSupport::runTask(fusion->loadConfig());

    connection->getConfig()->stableDiffusion.host = "http://10.0.0.2:7860";
    ASSERT_TRUE(TestSupport::runTask(connection->flushConfig()));
    // Works on a copy of the map and hands it over through setAdvanced(), which saves at once. The
    // connection engine above edits its object in place and needs a separate flush.
    AdvanceCfgMap fused = fusion->getConfig()->advanceds;
    fused["art_fusion"].style_strength = 0.5;
    ASSERT_TRUE(TestSupport::runTask(fusion->setAdvanced(fused)));
    mine->advanced(AIOperateKey::text_to_pic)->sampling_step = 150;
    ASSERT_TRUE(TestSupport::runTask(settings->flushConfig()));

    // The settings engine still held port 7860 and a style_strength of 1.0 when it saved. The
    // newer host and the 0.5 survive because it had changed neither of them.
    const Json written = Json::parse(RawFile::read(path).toStdString());
    EXPECT_EQ(written["stable_diffusion"]["host"], "http://10.0.0.2:7860");
    EXPECT_EQ(written["advanceds"]["art_fusion"]["style_strength"], 0.5);
    EXPECT_EQ(written["advanceds"]["text_to_pic"]["sampling_step"], 150);
    EXPECT_EQ(settings->getConfig(), mine) << "the same object, which the window's state shares";
    EXPECT_EQ(mine->toJson(), written);

    // A second save measures its changes from the file it wrote: another window's newer save of a
    // setting this window saw before stays, too.
    auto later = engine(entry());
    TestSupport::runTask(later->loadConfig());
    later->getConfig()->advanced(AIOperateKey::art_fusion)->style_strength = 0.8;
    ASSERT_TRUE(TestSupport::runTask(later->flushConfig()));
    // The settings window now holds style_strength 0.5, taken over from its first save, while the
    // file says 0.8. Measured from the first load, where it was 1.0, the 0.5 would look like a
    // change and overwrite the 0.8. Measured from the last save there is no difference, so 0.8
    // stays and just the 20 steps go in.
    mine->advanced(AIOperateKey::text_to_pic)->sampling_step = 20;
    ASSERT_TRUE(TestSupport::runTask(settings->flushConfig()));
    const Json again = Json::parse(RawFile::read(path).toStdString());
    EXPECT_EQ(again["advanceds"]["art_fusion"]["style_strength"], 0.8);
    EXPECT_EQ(again["advanceds"]["text_to_pic"]["sampling_step"], 20);
}

// With no readable file to merge into, a save must write everything the window holds and not
// merely its changes, or the untouched settings would be lost.
TEST_F(EngineConfigTest, aSaveOverAFileThatIsGoneOrUnreadableWritesTheWholeConfiguration)
{
    const QString path = file("stable_diffusion_1700000000000.json");
    RawFile::write(path, R"({"stable_diffusion":{"host":"http://127.0.0.1:7860"},"advanceds":{}})");
    // An empty value means the file is simply removed; the other leaves broken JSON in its place.
    // The second round can load again because the first one has saved a valid file. It loads 40
    // steps already, so setting 40 changes nothing, yet the full configuration must still be
    // written.
    for (const QByteArray &now : {QByteArray(), QByteArray("{torn")}) {
        auto sd = engine(entry());
        const auto cfg = TestSupport::runTask(sd->loadConfig());
        cfg->advanced(AIOperateKey::repaint)->sampling_step = 40;
        QFile::remove(path);
        if (!now.isEmpty())
            RawFile::write(path, now);
        ASSERT_TRUE(TestSupport::runTask(sd->flushConfig())) << now.constData();
        EXPECT_EQ(RawFile::read(path).toStdString(), cfg->toJson().dump()) << now.constData();
    }
    // One file and not two: the round with the missing file had nothing to set aside.
    const QStringList aside = QDir(usrPath).entryList({"stable_diffusion_1700000000000.json.bad-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(RawFile::read(file(aside[0])), "{torn");
}

// Two windows (processes) saving settings of one engine at the same time lose nothing: each save
// reads the newest file under its lock.
TEST_F(EngineConfigTest, twoProcessesSavingAtOnceKeepEveryChange)
{
    const QString path = file("stable_diffusion_4711.json");
    RawFile::write(path, R"({"stable_diffusion":{"host":"http://127.0.0.1:7860"},"advanceds":{}})");
    QProcess settingsWindow;
    QProcess fusionWindow;
    // Passes the helper's output on to the test's own output, so a failure inside the helper can
    // be read there.
    settingsWindow.setProcessChannelMode(QProcess::ForwardedChannels);
    fusionWindow.setProcessChannelMode(QProcess::ForwardedChannels);
    // Both processes are started before either is waited for, so that their saves can overlap.
    // They get the same folder and id but different prefixes, a and b, which keeps their entries
    // apart.
    settingsWindow.start(TestSupport::helperPath("engine_test_helper"), {"--engine-config", usrPath, "4711", "a", "25"});
    fusionWindow.start(TestSupport::helperPath("engine_test_helper"), {"--engine-config", usrPath, "4711", "b", "25"});
    ASSERT_TRUE(settingsWindow.waitForFinished(30000));
    ASSERT_TRUE(fusionWindow.waitForFinished(30000));
    EXPECT_EQ(settingsWindow.exitCode(), 0);
    EXPECT_EQ(fusionWindow.exitCode(), 0);

    const Json written = Json::parse(RawFile::read(path).toStdString());
    // Expects 50 entries, a0 to a24 and b0 to b24, each with its index plus one as sampling_step:
    // a0 has 1 and b24 has 25. A save based on an outdated read would drop some of the other
    // process's names.
    for (int i = 0; i < 25; ++i) {
        for (const char *prefix : {"a", "b"}) {
            const std::string name = prefix + std::to_string(i);
            ASSERT_TRUE(written["advanceds"].contains(name)) << name;
            EXPECT_EQ(written["advanceds"][name]["sampling_step"], i + 1) << name;
        }
    }
    EXPECT_TRUE(written["advanceds"].contains("text_to_pic")) << "the defaults the first save wrote stay";
}

// Pins the length and both ends of the sampler list. Its first choice is also the sampling value
// in the default entries, and randomSeed equals their random_seed of -1, so a change to one of
// them has to be matched in the other.
TEST(StableDiffusionConstTest, choicesOfTheSettingsWindows)
{
    EXPECT_EQ(StableDiffusionConst::samplingList().size(), 27);
    EXPECT_EQ(StableDiffusionConst::samplingList().first(), "DPM++ 2M Karras");
    EXPECT_EQ(StableDiffusionConst::samplingList().last(), "Restart");
    EXPECT_EQ(StableDiffusionConst::modelList(), QStringList{"Pixvane-Model"});
    EXPECT_EQ(StableDiffusionConst::randomSeed, -1);
}

} // namespace
