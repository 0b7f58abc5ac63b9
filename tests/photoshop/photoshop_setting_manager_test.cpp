/*
 * Tests the store that keeps the list of Photoshop installations, on real files in a temporary
 * folder. The tests put small fake executables on disk, change the list through a manager, and
 * then compare three things: what the manager holds, the bytes of the list file, and the plug-in
 * files beside the executables. Two folders play the parts the manager is given: one holds the
 * list file, the other the packaged plug-in and the optional default list. Several managers built
 * on the same list file stand for several windows. Programs to be started go to a recording
 * runner, so a test can check which one was asked for.
 */
#include "photoshop/photoshop_setting_manager.h"

#include "core/json.h"
#include "photoshop/cmd_utils.h"
#include "recording_process_runner.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Failure = PhotoshopSettingManager::Failure;

class PhotoshopSettingManagerTest : public ::testing::Test {
protected:
    // Neither a list file nor a default list is made here, so a test starts with no installations
    // unless it writes them. The plug-in source is there from the start; tests of a failing copy
    // remove it.
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(usrDir()));
        ASSERT_TRUE(QDir().mkpath(envDir()));
        writeFile(envDir() + QStringLiteral("/Pixvane.8li"), "plug-in of this build");
    }

    QString usrDir() const { return folder.filePath(QStringLiteral("usr")); }
    QString envDir() const { return folder.filePath(QStringLiteral("env")); }
    QString listFile() const { return PhotoshopSettingManager::filePathIn(usrDir()); }

    // Makes the parent folder first, so callers can name paths in folders that do not exist yet.
    // An existing file is cut to the new bytes, which the tests use to swap a plug-in or damage a
    // list. The ASSERT leaves this helper only; the calling test goes on.
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // A Photoshop executable in its own installation folder.
    QString install(const QString &version)
    {
        const QString path = folder.filePath(QStringLiteral("Programs/") + version + QStringLiteral("/Photoshop.exe"));
        writeFile(path, "MZ");
        // A freshly written file has no execute permission on Unix-like systems, and add refuses a
        // file that cannot be started. The refusal test leaves this step out on purpose.
        QFile(path).setPermissions(QFile(path).permissions() | QFileDevice::ExeOwner);
        return path;
    }

    // Each call gives a new manager with its own memory of the list but the same list file, so a
    // second call acts as another window or a restart. The operating system is passed in, so the
    // rules of Windows, macOS and others are tested on whatever machine runs this.
    std::unique_ptr<PhotoshopSettingManager> manager(OsFamily os = OsFamily::windows, bool autoStart = false)
    {
        PhotoshopSettingManager::Environment environment;
        environment.os = os;
        environment.envDir = envDir();
        environment.autoStartPs = autoStart;
        PhotoshopSettingManager::Listeners listeners;
        // Both counters belong to the fixture, so they sum over all managers of one test. The
        // listeners hold a pointer to the fixture, which outlives the managers that the tests keep
        // as locals.
        listeners.added = [this] { ++added; };
        listeners.pluginCopyFailed = [this] { ++copyFailed; };
        return std::make_unique<PhotoshopSettingManager>(listFile(), environment, &cmd, listeners);
    }

    // A list file that does not exist and an empty one both read as empty bytes; tests that care
    // about the difference ask QFileInfo::exists.
    QByteArray fileText() const
    {
        QFile file(listFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static PhotoshopSettingManager::Result add(PhotoshopSettingManager &store, bool isCurrent, const QString &path,
                                               const QString &name = {})
    {
        // Folder and file name are left empty, so the stored values have to come from the manager.
        // The store's operation is a task, and runTask gives back its result, which lets the tests
        // read as plain steps.
        return TestSupport::runTask(store.add(isCurrent, PhotoshopItem{path, name, {}, {}}));
    }

    QTemporaryDir folder;
    RecordingProcessRunner runner;
    // Built from runner, so it must stay declared after it: members are initialised in the order
    // of their declaration.
    CmdUtils cmd{runner, OsFamily::windows};
    int added = 0;
    int copyFailed = 0;
};

TEST_F(PhotoshopSettingManagerTest, add_keepsTheCurrentInstallationAndWritesTheListInItsKeyOrder)
{
    auto store = manager();
    const QString ps2023 = install(QStringLiteral("Adobe Photoshop 2023"));
    const QString ps2024 = install(QStringLiteral("Adobe Photoshop 2024"));

    // The first installation is current even when not asked for.
    ASSERT_TRUE(add(*store, false, ps2023).ok());
    // No name was given, so it is taken from the folder that holds the executable.
    EXPECT_EQ(store->config().current_index, 0);
    EXPECT_EQ(store->config().current_name, QStringLiteral("Adobe Photoshop 2023"));

    // A second one goes first; the current one stays current one place further down.
    ASSERT_TRUE(add(*store, false, ps2024, QStringLiteral("Beta")).ok());
    EXPECT_EQ(store->names(), (QStringList{QStringLiteral("Beta"), QStringLiteral("Adobe Photoshop 2023")}));
    EXPECT_EQ(store->config().current_index, 1);
    EXPECT_EQ(store->config().current_name, QStringLiteral("Adobe Photoshop 2023"));
    EXPECT_EQ(added, 2);

    const QString dir2023 = QFileInfo(ps2023).path();
    // The expected file is compared as text, not as parsed values, so key order and spacing count
    // as well. The entry added last stands first, and current_index 1 points at the older one.
    const Json expected = {
        {"photoshops",
         Json::array({
             {{"path", ps2024.toStdString()}, {"name", "Beta"}, {"dir", QFileInfo(ps2024).path().toStdString()},
              {"exec", "Photoshop.exe"}},
             {{"path", ps2023.toStdString()}, {"name", "Adobe Photoshop 2023"}, {"dir", dir2023.toStdString()},
              {"exec", "Photoshop.exe"}},
         })},
        {"current_name", "Adobe Photoshop 2023"},
        {"current_index", 1},
    };
    EXPECT_EQ(fileText().toStdString(), expected.dump());

    // Another window's manager sees the same list.
    auto other = manager();
    // No initConfig is called on this manager: asking for the current installation has to be
    // enough to get the list from the file.
    EXPECT_EQ(other->getCurrent()->path, ps2023);
}

TEST_F(PhotoshopSettingManagerTest, aRefusedOrFailedAdd_leavesTheListAsItWas)
{
    auto store = manager();
    const QString ps2023 = install(QStringLiteral("Adobe Photoshop 2023"));
    ASSERT_TRUE(add(*store, true, ps2023).ok());
    // Memory and file are kept separately, because a failed add could leave either one changed
    // without the other.
    const PhotoshopSettingConfig before = store->config();
    const QByteArray onDisk = fileText();

    const QString notExecutable = folder.filePath(QStringLiteral("Programs/Fake/Photoshop.exe"));
    // Has the right file name but is written without install, so it lacks the execute permission
    // and gets past the checks for existence and name.
    writeFile(notExecutable, "text");
    // Plug-ins is a file here, so the plug-in folder can be neither made nor filled.
    const QString blocked = install(QStringLiteral("Blocked"));
    writeFile(QFileInfo(blocked).path() + QStringLiteral("/Plug-ins"), "not a folder");

    struct Case {
        const char *label;
        QString path;
        Failure failure;
        QString message;
    };
    // Each path passes the checks of the cases before it. The plug-in file of the second case, for
    // instance, does exist, so it is refused for its name and not as missing. The last case is a
    // valid executable that fails only when its plug-in folder is needed, and it carries no
    // message.
    const Case cases[] = {
        {"typed path that does not exist", folder.filePath(QStringLiteral("Programs/None/Photoshop.exe")),
         Failure::refusedPath, QStringLiteral("您选择的文件路径不存在")},
        {"not a Photoshop executable", folder.filePath(QStringLiteral("env/Pixvane.8li")), Failure::refusedPath,
         QStringLiteral("请选择 Photoshop.exe 应用程序")},
        {"a file that cannot be started", notExecutable, Failure::refusedPath,
         QStringLiteral("请选择 Photoshop 应用程序")},
        {"listed already", ps2023, Failure::refusedPath, QStringLiteral("该版本 Photoshop 已添加过了")},
        {"plug-in cannot be installed", blocked, Failure::pluginInstall, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Asks to be made current, so a failed add that had already moved the current entry would
        // show in the comparison with the earlier state.
        const PhotoshopSettingManager::Result result = add(*store, true, c.path);
        EXPECT_EQ(result.failure, c.failure);
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(store->config(), before);
        EXPECT_EQ(fileText(), onDisk);
    }
    // The one notification comes from the successful add at the start; a refused or failed add
    // sends none.
    EXPECT_EQ(added, 1);
}

TEST_F(PhotoshopSettingManagerTest, windowsPlugin_isCopiedOnce_andNeverReplaced)
{
    auto store = manager();
    const QString ps2023 = install(QStringLiteral("Adobe Photoshop 2023"));
    const QString plugin = QFileInfo(ps2023).path() + QStringLiteral("/Plug-ins/Pixvane.8li");
    ASSERT_TRUE(add(*store, true, ps2023).ok());
    QFile copied(plugin);
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), QByteArray("plug-in of this build"));
    copied.close();

    // Different bytes from the packaged plug-in, so a later copy over this file would be seen.
    writeFile(plugin, "the user's newer plug-in");
    const QString ps2024 = install(QStringLiteral("Adobe Photoshop 2024"));
    ASSERT_TRUE(add(*store, false, ps2024).ok());
    // Adding 2024 put it at index 0 and moved 2023 to index 1. Switching back to 2023 is a second
    // occasion on which its plug-in could be overwritten.
    ASSERT_TRUE(TestSupport::runTask(store->changeCurrentUse(QStringLiteral("Adobe Photoshop 2023"), 1)).ok());
    QFile kept(plugin);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("the user's newer plug-in"));

    // With a Plug-ins folder the add goes on when the copy fails, and the window is told to
    // offer the download.
    QFile::remove(envDir() + QStringLiteral("/Pixvane.8li"));
    const QString ps2025 = install(QStringLiteral("Adobe Photoshop 2025"));
    // The folder is what separates this from the blocked installation of the refusal test: there
    // no folder could be made and the add failed, here only the copy fails and the entry is still
    // stored and made current.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(ps2025).path() + QStringLiteral("/Plug-ins")));
    EXPECT_TRUE(add(*store, true, ps2025).ok());
    EXPECT_EQ(copyFailed, 1);
    EXPECT_EQ(store->getCurrent()->path, ps2025);
}

// The check before every generation installs a missing plug-in and leaves the list file alone.
TEST_F(PhotoshopSettingManagerTest, check8li_copiesAMissingPluginIntoTheCurrentInstallationOnly)
{
    const QString ps2023 = install(QStringLiteral("Adobe Photoshop 2023"));
    const QString ps2024 = install(QStringLiteral("Adobe Photoshop 2024"));
    const QString plugin2023 = QFileInfo(ps2023).path() + QStringLiteral("/Plug-ins/Pixvane.8li");
    const QString plugin2024 = QFileInfo(ps2024).path() + QStringLiteral("/Plug-ins/Pixvane.8li");
    // Written by hand, spaced as no save of the store writes it: any rewrite shows.
    const QByteArray list = "{ \"photoshops\": [ {\"path\": \"" + ps2023.toUtf8() + "\", \"name\": \"A\", \"dir\": \""
        + QFileInfo(ps2023).path().toUtf8() + "\", \"exec\": \"Photoshop.exe\"}, {\"path\": \"" + ps2024.toUtf8()
        + "\", \"name\": \"B\", \"dir\": \"" + QFileInfo(ps2024).path().toUtf8()
        + "\", \"exec\": \"Photoshop.exe\"} ], \"current_name\": \"B\", \"current_index\": 1 }";
    writeFile(listFile(), list);

    auto store = manager();
    EXPECT_TRUE(store->check8li().ok());
    QFile copied(plugin2024);
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), QByteArray("plug-in of this build"));
    EXPECT_FALSE(QFileInfo::exists(plugin2023)) << "only the current installation gets it";
    EXPECT_EQ(fileText(), list);

    // One already there stays, whatever it holds; a failed copy into an existing folder is told.
    writeFile(plugin2024, "the user's newer plug-in");
    EXPECT_TRUE(store->check8li().ok());
    QFile kept(plugin2024);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("the user's newer plug-in"));
    QFile::remove(plugin2024);
    QFile::remove(envDir() + QStringLiteral("/Pixvane.8li"));
    // The result is still ok, since the folder exists; the failed copy is reported through the
    // listener alone.
    EXPECT_TRUE(store->check8li().ok());
    EXPECT_EQ(copyFailed, 1);
    // A Plug-ins folder that cannot be made is a failure.
    QDir(QFileInfo(ps2024).path() + QStringLiteral("/Plug-ins")).removeRecursively();
    writeFile(QFileInfo(ps2024).path() + QStringLiteral("/Plug-ins"), "not a folder");
    EXPECT_EQ(store->check8li().failure, Failure::pluginInstall);
    EXPECT_EQ(fileText(), list);

    // Elsewhere the plug-in is no file of ours.
    writeFile(envDir() + QStringLiteral("/Pixvane.8li"), "plug-in of this build");
    // The current installation's Plug-ins is still the plain file on which the Windows check has
    // just failed. An ok here therefore shows that the other systems do not try to install at all.
    EXPECT_TRUE(manager(OsFamily::macos)->check8li().ok());
    EXPECT_TRUE(manager(OsFamily::other)->check8li().ok());
    EXPECT_FALSE(QFileInfo::exists(plugin2023));
}

// A list whose index names no entry is read as naming the entry of its current name (else the
// first), so adding and checking never read past the list.
TEST_F(PhotoshopSettingManagerTest, aListWhoseIndexNamesNoEntryIsRepairedOnLoad)
{
    const QString ps2023 = install(QStringLiteral("Adobe Photoshop 2023"));
    const QString ps2024 = install(QStringLiteral("Adobe Photoshop 2024"));
    const auto entry = [](const QString &path, const char *name) {
        return Json{{"path", path.toStdString()}, {"name", name}, {"dir", QFileInfo(path).path().toStdString()},
                    {"exec", "Photoshop.exe"}};
    };
    // In the first case index 7 is out of range for two entries, and the name B leads to the
    // second. In the second case neither -1 nor the name fits, which leaves the first entry.
    const struct {
        const char *what;
        const char *currentName;
        int currentIndex;
        QString current;
    } cases[] = {
        {"index past the end, name of the second", "B", 7, ps2024},
        {"negative index, unknown name", "gone", -1, ps2023},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Writing the whole file again also drops the 2025 entry that the previous round added;
        // otherwise the add below would be refused as listed already.
        writeFile(listFile(), QByteArray::fromStdString(Json{{"photoshops", {entry(ps2023, "A"), entry(ps2024, "B")}},
                                                             {"current_name", c.currentName},
                                                             {"current_index", c.currentIndex}}
                                                            .dump()));
        auto store = manager();
        ASSERT_TRUE(store->getCurrent());
        EXPECT_EQ(store->getCurrent()->path, c.current);
        EXPECT_TRUE(store->check8li().ok());
        // The two cases end on different installations, so the plug-in found here cannot be a
        // leftover of the earlier round.
        EXPECT_TRUE(QFileInfo::exists(QFileInfo(c.current).path() + QStringLiteral("/Plug-ins/Pixvane.8li")));

        // A new installation that is not made current keeps the repaired one current.
        const QString ps2025 = install(QStringLiteral("Adobe Photoshop 2025"));
        ASSERT_TRUE(add(*store, false, ps2025).ok());
        // The new entry goes to the front, so the repaired index has to move with it, from 1 to 2
        // in the first case and from 0 to 1 in the second.
        EXPECT_EQ(store->getCurrent()->path, c.current);
        EXPECT_EQ(store->config().current_name, store->getCurrent()->name);
    }
}

TEST_F(PhotoshopSettingManagerTest, modify_derivesFolderAndFileAgain_andAFailedModifyChangesNothing)
{
    auto store = manager();
    const QString ps2023 = install(QStringLiteral("Adobe Photoshop 2023"));
    const QString ps2024 = install(QStringLiteral("Adobe Photoshop 2024"));
    ASSERT_TRUE(add(*store, true, ps2023).ok());

    // The dialog edits a copy of the entry; the list does not see the typing.
    PhotoshopItem edit = store->config().photoshops->at(0);
    // The copy keeps the folder of the 2023 installation while its path now points to 2024. That
    // stale folder is what modify has to replace.
    edit.path = ps2024;
    edit.name = QStringLiteral("Main");
    EXPECT_EQ(store->config().photoshops->at(0).path, ps2023);

    // The entry is named by its index together with the path the caller saw there. The path given
    // is the old one, not the edited one; if the entry at that index has another path, the result
    // is notFound.
    ASSERT_TRUE(TestSupport::runTask(store->modify(0, ps2023, edit)).ok());
    const PhotoshopItem stored = *store->getCurrent();
    EXPECT_EQ(stored.path, ps2024);
    EXPECT_EQ(stored.dir, QFileInfo(ps2024).path());
    EXPECT_EQ(stored.exec, QStringLiteral("Photoshop.exe"));
    EXPECT_EQ(store->config().current_name, QStringLiteral("Main"));
    // A changed path means another installation, so the plug-in has to be put there just as on an
    // add.
    EXPECT_TRUE(QFileInfo::exists(QFileInfo(ps2024).path() + QStringLiteral("/Plug-ins/Pixvane.8li")));

    const QByteArray onDisk = fileText();
    PhotoshopItem typed = stored;
    typed.path = folder.filePath(QStringLiteral("Programs/Nowhere/Photoshop.exe"));
    const PhotoshopSettingManager::Result refused = TestSupport::runTask(store->modify(0, ps2024, typed));
    EXPECT_EQ(refused.failure, Failure::refusedPath);
    // Compares the whole entry, so a refused path must not leave a new folder or file name behind
    // either.
    EXPECT_EQ(store->getCurrent(), stored);
    EXPECT_EQ(fileText(), onDisk);

    // An entry another window removed meanwhile is not found, and nothing is written.
    EXPECT_EQ(TestSupport::runTask(store->modify(0, ps2023, edit)).failure, Failure::notFound);
    EXPECT_EQ(fileText(), onDisk);
}

TEST_F(PhotoshopSettingManagerTest, remove_keepsTheCurrentInstallation_downToAnEmptyList)
{
    struct Case {
        const char *label;
        int current;
        int removed;
        int currentAfter;
        QString nameAfter;
    };
    // Listed newest first: v3, v2, v1.
    const Case cases[] = {
        {"the current one", 1, 1, 0, "v3"},
        {"one before the current", 2, 0, 1, "v1"},
        {"one after the current", 0, 2, 0, "v3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Each round adds the same three paths again, which would be refused as duplicates if the
        // list of the round before were still there.
        QFile::remove(listFile());
        auto store = manager();
        for (const char *version : {"v1", "v2", "v3"})
            ASSERT_TRUE(add(*store, false, install(QString::fromLatin1(version))).ok());
        const QString currentName = store->names().at(c.current);
        // After the three adds v1 is current at index 2, being the first one added; this sets the
        // starting point the case asks for.
        ASSERT_TRUE(TestSupport::runTask(store->changeCurrentUse(currentName, c.current)).ok());
        ASSERT_TRUE(TestSupport::runTask(store->remove(c.removed)).ok());
        EXPECT_EQ(store->config().current_index, c.currentAfter);
        EXPECT_EQ(store->config().current_name, c.nameAfter);
        EXPECT_EQ(store->getCurrent()->name, c.nameAfter);
    }

    // Goes on with the file of the last round, which still lists v3 and v2. Two removals empty it,
    // and a third finds no entry.
    auto store = manager();
    ASSERT_TRUE(TestSupport::runTask(store->remove(0)).ok());
    ASSERT_TRUE(TestSupport::runTask(store->remove(0)).ok());
    EXPECT_TRUE(store->config().photoshops->isEmpty());
    EXPECT_EQ(store->config().current_name, QString());
    // An empty list has no current installation, and that is told by nullopt rather than by an
    // empty item.
    EXPECT_EQ(store->getCurrent(), std::nullopt);
    EXPECT_TRUE(store->isEmptyConfig());
    EXPECT_EQ(TestSupport::runTask(store->remove(0)).failure, Failure::notFound);
}

TEST_F(PhotoshopSettingManagerTest, twoWindowsChangingTheList_loseNeitherChange)
{
    auto first = manager();
    auto second = manager();
    // Both managers read the list before either changes it, so the second one holds outdated data
    // when its add comes.
    first->initConfig();
    second->initConfig();
    ASSERT_TRUE(add(*first, true, install(QStringLiteral("A"))).ok());
    // The second window still holds the empty list it read; its change is made on the newest file.
    ASSERT_TRUE(add(*second, false, install(QStringLiteral("B"))).ok());
    auto reader = manager();
    reader->initConfig();
    // Had the second window written back the list it held, A would be missing here. Because A was
    // in the file by then, B is not the first installation and does not become current: A keeps
    // that place at index 1.
    EXPECT_EQ(reader->names(), (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
    EXPECT_EQ(reader->config().current_name, QStringLiteral("A"));
    EXPECT_EQ(reader->config().current_index, 1);
}

TEST_F(PhotoshopSettingManagerTest, defaults_areReadOnlyWhileThereIsNoListFile_andNeverStored)
{
    const QString ps = install(QStringLiteral("Adobe Photoshop 2022"));
    PhotoshopSettingConfig defaults;
    defaults.photoshops = QList<PhotoshopItem>{{ps, QStringLiteral("Default"), QFileInfo(ps).path(), QStringLiteral("Photoshop.exe")}};
    defaults.current_name = QStringLiteral("Default");
    // The default list lies next to the packaged plug-in and has the same JSON form as the list
    // file.
    writeFile(envDir() + QStringLiteral("/ps.json"), QByteArray::fromStdString(defaults.toJson().dump()));

    auto store = manager();
    EXPECT_TRUE(store->initConfig());
    EXPECT_EQ(store->config(), defaults);
    // Reading the defaults must not write them out: from then on the stored list would hide them.
    EXPECT_FALSE(QFileInfo::exists(listFile()));

    // An empty list file keeps what the window held and does not fall back to the defaults.
    auto fresh = manager();
    writeFile(listFile(), "");
    EXPECT_TRUE(fresh->initConfig());
    // This manager held nothing when it met the empty file, so it stays empty although ps.json is
    // there. The older manager below keeps the defaults it had loaded.
    EXPECT_TRUE(fresh->isEmptyConfig());
    EXPECT_TRUE(store->initConfig());
    EXPECT_EQ(store->config(), defaults);
}

TEST_F(PhotoshopSettingManagerTest, aDamagedListFile_isMovedAside_andGivesNoCurrentInstallation)
{
    // Three kinds of damage: text that is cut off, valid JSON whose entry is a number instead of
    // an object, and valid JSON with an index of the wrong type. The last two show that the
    // contents are checked and not just the syntax.
    for (const QByteArray &damaged : {QByteArray("{\"photoshops\": [tru"), QByteArray("{\"photoshops\": [3]}"),
                                      QByteArray("{\"current_index\": \"0\"}")}) {
        SCOPED_TRACE(damaged.toStdString());
        // Clears the file that the previous round moved aside, so the count of one below belongs
        // to this round. writeFile makes the folder again.
        QDir(usrDir()).removeRecursively();
        writeFile(listFile(), damaged);
        auto store = manager();
        EXPECT_FALSE(store->initConfig());
        EXPECT_EQ(store->getCurrent(), std::nullopt);
        EXPECT_FALSE(QFileInfo::exists(listFile()));
        const QStringList aside = QDir(usrDir()).entryList({QStringLiteral("*.bad-*")}, QDir::Files);
        EXPECT_EQ(aside.size(), 1);
    }
}

TEST_F(PhotoshopSettingManagerTest, macDefaults_nameTheFirstBundleCurrent)
{
    // Each line of the text is a bundle path ended by a bar, and the line break after the last one
    // adds no entry. The folder is the bundle path without its .app ending, so
    // /Applications/A/A.app gives /Applications/A/A.
    const PhotoshopSettingConfig config = PhotoshopSettingManager::parseMacDefaults(
        QStringLiteral("/Applications/A/A.app|\n/Applications/B/B.app|\n"));
    ASSERT_TRUE(config.photoshops);
    ASSERT_EQ(config.photoshops->size(), 2);
    EXPECT_EQ(config.photoshops->at(0), (PhotoshopItem{"/Applications/A/A.app", "A", "/Applications/A/A", "A.app"}));
    EXPECT_EQ(config.photoshops->at(1), (PhotoshopItem{"/Applications/B/B.app", "B", "/Applications/B/B", "B.app"}));
    EXPECT_EQ(config.current_index, 0);
    EXPECT_EQ(config.current_name, QStringLiteral("A"));
    EXPECT_TRUE(PhotoshopSettingManager::parseMacDefaults(QString()).isEmpty());

    // The packaged list reads the same way.
    auto store = manager(OsFamily::macos);
    const PhotoshopSettingConfig packaged = store->defaultConfig();
    // Must stop the test when the list is empty, as the next line takes its first entry.
    ASSERT_FALSE(packaged.isEmpty());
    EXPECT_EQ(packaged.current_name, packaged.photoshops->first().name);
}

TEST_F(PhotoshopSettingManagerTest, formatPSConfig_derivesNameFolderAndFile)
{
    struct Case {
        const char *label;
        OsFamily os;
        PhotoshopItem in;
        std::optional<PhotoshopItem> out;
    };
    // On Windows the name comes from the parent folder, and either kind of slash is kept as given.
    // On macOS name and folder are cut at the first dot of the bundle's file name:
    // Photoshop.beta.app gives Photoshop, while a dot in a folder further up cuts nothing. On
    // other systems the name is the file name itself. A given name wins over a derived one, and an
    // empty path gives no entry even with a name.
    const Case cases[] = {
        {"windows", OsFamily::windows, {"C:\\Program Files\\Adobe\\Adobe Photoshop 2023\\Photoshop.exe", "", "", ""},
         PhotoshopItem{"C:\\Program Files\\Adobe\\Adobe Photoshop 2023\\Photoshop.exe", "Adobe Photoshop 2023",
                       "C:\\Program Files\\Adobe\\Adobe Photoshop 2023", "Photoshop.exe"}},
        {"windows path from the picker", OsFamily::windows, {"C:/Adobe/Adobe Photoshop 2024/Photoshop.exe", "Mine", "", ""},
         PhotoshopItem{"C:/Adobe/Adobe Photoshop 2024/Photoshop.exe", "Mine", "C:/Adobe/Adobe Photoshop 2024", "Photoshop.exe"}},
        {"macos", OsFamily::macos, {"/Applications/Adobe Photoshop 2024/Adobe Photoshop 2024.app", "", "", ""},
         PhotoshopItem{"/Applications/Adobe Photoshop 2024/Adobe Photoshop 2024.app", "Adobe Photoshop 2024",
                       "/Applications/Adobe Photoshop 2024/Adobe Photoshop 2024", "Adobe Photoshop 2024.app"}},
        {"macos dotted folder", OsFamily::macos, {"/Users/j.doe/Apps/Photoshop.beta.app", "", "", ""},
         PhotoshopItem{"/Users/j.doe/Apps/Photoshop.beta.app", "Photoshop", "/Users/j.doe/Apps/Photoshop", "Photoshop.beta.app"}},
        {"simulator", OsFamily::other, {"/opt/pixvane/ps_sim/ps-sim", "", "", ""},
         PhotoshopItem{"/opt/pixvane/ps_sim/ps-sim", "ps-sim", "/opt/pixvane/ps_sim", "ps-sim"}},
        {"launcher among other programs", OsFamily::other, {"/home/ann/bin/photoshop-2024", "", "", ""},
         PhotoshopItem{"/home/ann/bin/photoshop-2024", "photoshop-2024", "/home/ann/bin", "photoshop-2024"}},
        {"launcher with a note", OsFamily::other, {"/home/ann/demo/env/ps-sim", "Demo", "", ""},
         PhotoshopItem{"/home/ann/demo/env/ps-sim", "Demo", "/home/ann/demo/env", "ps-sim"}},
        {"empty path", OsFamily::windows, {"", "Name", "", ""}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(PhotoshopSettingManager::formatPSConfig(c.in, c.os), c.out);
    }
}

TEST_F(PhotoshopSettingManagerTest, lookUps_onEmptyAndFilledLists)
{
    auto store = manager();
    // An empty list answers with an empty path, while a filled list without that name answers
    // nullopt, as checked further down. Callers have to tell the two apart.
    EXPECT_EQ(store->getPathByName(QStringLiteral("any")), QString());
    EXPECT_FALSE(store->checkPsExist(QString()));
    const QString ps = install(QStringLiteral("Adobe Photoshop 2023"));
    ASSERT_TRUE(add(*store, true, ps).ok());
    EXPECT_EQ(store->getPathByName(QStringLiteral("Adobe Photoshop 2023")), ps);
    EXPECT_EQ(store->getPathByName(QStringLiteral("other")), std::nullopt);
    EXPECT_TRUE(store->checkPsExist(ps));

    PhotoshopItem quoted;
    quoted.dir = QStringLiteral("\"\"C:\\PS");
    // Of two leading quotes one is dropped and one stays.
    EXPECT_EQ(quoted.getDir(), QStringLiteral("\"C:\\PS"));
}

TEST_F(PhotoshopSettingManagerTest, checkDefaultPhotoshop_startsTheInstallationItInstallsThePluginInto)
{
    const QString ps = install(QStringLiteral("Adobe Photoshop 2022"));
    PhotoshopSettingConfig defaults;
    defaults.photoshops = QList<PhotoshopItem>{{ps, QStringLiteral("Default"), QFileInfo(ps).path(), QStringLiteral("Photoshop.exe")}};
    writeFile(envDir() + QStringLiteral("/ps.json"), QByteArray::fromStdString(defaults.toJson().dump()));
    const QString plugin = QFileInfo(ps).path() + QStringLiteral("/Plug-ins/Pixvane.8li");

    // Builds that do not start Photoshop by themselves neither copy nor start.
    EXPECT_TRUE(manager(OsFamily::windows, false)->checkDefaultPhotoshop());
    // One runner serves all managers of this test, so its call list shows whether the manager
    // above asked for a start.
    EXPECT_TRUE(runner.calls.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(plugin));

    auto store = manager(OsFamily::windows, true);
    EXPECT_TRUE(store->checkDefaultPhotoshop());
    ASSERT_EQ(runner.calls.size(), 1);
    // The program started is the executable of the default entry, the same installation whose
    // Plug-ins folder is checked next.
    EXPECT_EQ(runner.calls[0].program, ps);
    EXPECT_TRUE(QFileInfo::exists(plugin));
    // Starting from the defaults does not turn them into a stored list.
    EXPECT_FALSE(QFileInfo::exists(listFile()));

    // With neither a list file nor defaults there is no installation to start, so the call returns
    // false and runs nothing.
    QFile::remove(envDir() + QStringLiteral("/ps.json"));
    // Drops the start recorded above, so the last check concerns the final call alone.
    runner.calls.clear();
    EXPECT_FALSE(manager(OsFamily::windows, true)->checkDefaultPhotoshop());
    EXPECT_TRUE(runner.calls.isEmpty());
}

} // namespace
