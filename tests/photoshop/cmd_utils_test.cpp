/*
 * Checks how Photoshop is started, how it is found to be running, which macOS plug-in build is
 * chosen and whether the plug-in file is in place, each by OS family. CmdUtils meets the outside
 * world through the fixture: processes go to a recording runner with canned answers, macOS
 * launches and process queries to a fake installed as the shared platform instance, and error
 * reports to a recording log. A test sets the answers, makes the call and then reads the records,
 * so loops over several cases clear them first. PluginChecker takes only the OS family and mostly
 * works on real folders in a temporary directory.
 */
#include "photoshop/cmd_utils.h"

#include "photoshop/i_usage_log_sink.h"
#include "photoshop/plugin_checker.h"
#include "platform/frameworkx_platform.h"
#include "recording_process_runner.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Keeps the reports in the order they were sent, so a test can check both their text and that none
// was sent.
struct RecordingUsage final : IUsageLogSink {
    QList<QPair<QString, QString>> sent;
    void send(const QString &event, const QString &value) override { sent.append({event, value}); }
};

class FakeFrameworkx final : public FrameworkxPlatform {
public:
    QStringList launched;
    bool running = false;
    bool fail = false;
    QCoro::Task<std::optional<QString>> launchApplication(QString path) override
    {
        // Keeps the argument exactly as passed, which lets the macOS test tell a bare bundle name
        // from a full path.
        launched << path;
        co_return std::nullopt;
    }
    QCoro::Task<bool> isProcessRunning() override
    {
        // Takes precedence over `running`. Thrown inside a coroutine, the exception is held in the
        // task and reaches the caller at its co_await.
        if (fail)
            throw std::runtime_error("bridge gone");
        co_return running;
    }
};

class CmdUtilsTest : public ::testing::Test {
protected:
    // The instance is shared by the whole process. It is set once the fake member exists and
    // cleared before that member is destroyed, so later tests are not left with a dangling
    // pointer.
    CmdUtilsTest() { FrameworkxPlatform::setInstance(&frameworkx); }
    ~CmdUtilsTest() override { FrameworkxPlatform::setInstance(nullptr); }

    // Creates an empty file and its parent folders. Empty is enough because the runner records
    // calls instead of running them; `executable` decides only whether the owner's execute bit is
    // added.
    QString makeExecutable(const QString &relative, bool executable = true)
    {
        const QString path = folder.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        if (executable)
            file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        return path;
    }

    QTemporaryDir folder;
    RecordingProcessRunner runner;
    RecordingUsage usage;
    FakeFrameworkx frameworkx;
};

TEST_F(CmdUtilsTest, startPS_startsOnlyARealExecutable_fromAnArgumentList)
{
    const QString photoshop = makeExecutable(QStringLiteral("Adobe Photoshop 2023/Photoshop.exe"));
    // Also named .exe but without the execute bit, so the extension alone must not get it started.
    const QString plainFile = makeExecutable(QStringLiteral("notes/readme.exe"), false);
    for (const OsFamily os : {OsFamily::windows, OsFamily::other}) {
        runner.calls.clear();
        const CmdUtils cmd(runner, os, &usage);
        cmd.startPS(QString());
        cmd.startPS(folder.filePath(QStringLiteral("missing/Photoshop.exe")));
        cmd.startPS(plainFile);
        // A typed path that tries to smuggle a second command in stays one program name.
        cmd.startPS(photoshop + QStringLiteral("\" & calc.exe"));
        cmd.startPS(photoshop);
        // Of the five calls only the last may reach the runner: the others pass an empty path, a
        // missing file, a file without the execute bit and a name that matches no file.
        ASSERT_EQ(runner.calls.size(), 1);
        // The path contains spaces and still arrives whole as the program, with no quoting and
        // nothing split off into arguments.
        EXPECT_EQ(runner.calls[0].program, photoshop);
        EXPECT_TRUE(runner.calls[0].arguments.isEmpty());
        EXPECT_TRUE(runner.calls[0].detached);
    }
}

TEST_F(CmdUtilsTest, startPS_onMacos_launchesTheBundleByNameThroughTheCompanion)
{
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("Adobe Photoshop 2024/Adobe Photoshop 2024.app")));
    const CmdUtils cmd(runner, OsFamily::macos, &usage);
    cmd.startPS(folder.filePath(QStringLiteral("Adobe Photoshop 2024/Adobe Photoshop 2024.app")));
    cmd.startPS(folder.filePath(QStringLiteral("Adobe Photoshop 2024/missing.app")));
    // The launch runs through a coroutine whose result startPS does not hand back, so pending
    // events are drained before the record is read.
    TestSupport::drainEvents();
    // Only the bundle's name is passed on, not its path. The single entry also shows that
    // missing.app was turned down before any launch.
    EXPECT_EQ(frameworkx.launched, QStringList{QStringLiteral("Adobe Photoshop 2024.app")});
    EXPECT_TRUE(runner.calls.isEmpty());
}

TEST_F(CmdUtilsTest, checkPsProcess_onWindows_readsTheTaskList)
{
    struct Case {
        const char *label;
        bool started;
        QString output;
        bool running;
    };
    const Case cases[] = {
        {"listed", true, "Image Name   PID\n============\nPhotoshop.exe   4242 Console", true},
        {"information line only", true, "INFO: No tasks are running which match the specified criteria.", false},
        {"tasklist missing", false, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        runner.calls.clear();
        usage.sent.clear();
        // With no canned answer the runner behaves as if the program could not be started, so the
        // entry left by an earlier case has to be removed.
        if (c.started)
            runner.answers[QStringLiteral("tasklist")] = RecordingProcessRunner::answer(c.output);
        else
            runner.answers.remove(QStringLiteral("tasklist"));
        const CmdUtils cmd(runner, OsFamily::windows, &usage);
        EXPECT_EQ(TestSupport::runTask(cmd.checkPsProcess()), c.running);
        ASSERT_EQ(runner.calls.size(), 1);
        EXPECT_EQ(runner.calls[0].program, QStringLiteral("tasklist"));
        EXPECT_EQ(runner.calls[0].arguments,
                  (QStringList{QStringLiteral("/fi"), QStringLiteral("imagename eq Photoshop.exe")}));
        // A task list without Photoshop is a normal result and is not reported; only a tasklist
        // that fails to run sends a report.
        EXPECT_EQ(usage.sent.size(), c.started ? 0 : 1);
        if (!c.started) {
            EXPECT_EQ(usage.sent[0].first, QStringLiteral("checkpsprogress"));
            EXPECT_TRUE(usage.sent[0].second.startsWith(QStringLiteral("win 异常：")));
        }
    }
}

TEST_F(CmdUtilsTest, checkPsProcess_onMacosAndElsewhere)
{
    const CmdUtils mac(runner, OsFamily::macos, &usage);
    frameworkx.running = true;
    EXPECT_TRUE(TestSupport::runTask(mac.checkPsProcess()));
    // `running` stays true, so the false result below comes from the exception alone, which is
    // reported and not passed on to the caller.
    frameworkx.fail = true;
    EXPECT_FALSE(TestSupport::runTask(mac.checkPsProcess()));
    ASSERT_EQ(usage.sent.size(), 1);
    EXPECT_EQ(usage.sent[0].second, QStringLiteral("mac 异常：bridge gone"));

    const CmdUtils other(runner, OsFamily::other, &usage);
    EXPECT_FALSE(TestSupport::runTask(other.checkPsProcess()));
    // Covers both objects: neither macOS nor the other systems start a process for this check.
    EXPECT_TRUE(runner.calls.isEmpty());
}

TEST_F(CmdUtilsTest, getMacCpuType_choosesThePluginBuild)
{
    struct Case {
        const char *label;
        QString ls;
        QString file;
        QString uname;
        int code;
        // The number of processes run, which shows where the search stops: 1 after ls, 2 after
        // file, 3 once uname is asked.
        int runs;
    };
    // Names both architectures, so finding x86_64 in the text is not enough to call a build
    // Intel-only.
    const QString universal = QStringLiteral("Mach-O universal binary with 2 architectures: [x86_64] [arm64]");
    // With the universal text, uname decides: arm64 gives macArm, x86_64 gives macIntel. The
    // Intel-only build gives macIntel after two runs, although uname would have said arm64. Output
    // of blanks alone counts as no output.
    const Case cases[] = {
        {"arm64 build on Apple silicon", "Adobe Photoshop 2024\nlibs\n", universal, "arm64\n", CmdUtils::macArm, 3},
        {"arm64 build on Intel", "Adobe Photoshop 2024\n", universal, "x86_64\n", CmdUtils::macIntel, 3},
        {"Intel-only build", "Adobe Photoshop 2024\n", "Mach-O 64-bit executable x86_64", "arm64", CmdUtils::macIntel, 2},
        {"no Adobe executable", "Photoshop Helper\n", universal, "arm64", CmdUtils::macUnknown, 1},
        {"file says nothing", "Adobe Photoshop 2024\n", "  \n", "arm64", CmdUtils::macUnknown, 2},
    };
    const PhotoshopItem item{QStringLiteral("/Applications/Adobe Photoshop 2024/Adobe Photoshop 2024.app"), {}, {}, {}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        runner.calls.clear();
        runner.answers[QStringLiteral("ls")] = RecordingProcessRunner::answer(c.ls);
        runner.answers[QStringLiteral("file")] = RecordingProcessRunner::answer(c.file);
        runner.answers[QStringLiteral("uname")] = RecordingProcessRunner::answer(c.uname);
        const CmdUtils cmd(runner, OsFamily::macos, &usage);
        EXPECT_EQ(TestSupport::runTask(cmd.getMacCpuType(item)), c.code);
        ASSERT_EQ(runner.calls.size(), c.runs);
        EXPECT_EQ(runner.calls[0].arguments, QStringList{item.path + QStringLiteral("/Contents/MacOS/")});
        if (c.runs > 1) {
            EXPECT_EQ(runner.calls[1].arguments,
                      QStringList{item.path + QStringLiteral("/Contents/MacOS/Adobe Photoshop 2024")});
        }
    }

    runner.calls.clear();
    const CmdUtils cmd(runner, OsFamily::macos, &usage);
    EXPECT_EQ(TestSupport::runTask(cmd.getMacCpuType(std::nullopt)), CmdUtils::macUnknown);
    // With no answers left even ls fails, and the result is macUnknown rather than an exception.
    runner.answers.clear();
    EXPECT_EQ(TestSupport::runTask(cmd.getMacCpuType(item)), CmdUtils::macUnknown);
}

TEST_F(CmdUtilsTest, pluginChecker_windows_createsAMissingPluginsFolderAndFindsTheFile)
{
    const QString install = folder.filePath(QStringLiteral("Adobe Photoshop 2023"));
    ASSERT_TRUE(QDir().mkpath(install));
    // The stored folder uses Windows separators; the checks must reach the same folder.
    const PhotoshopItem item{install + QStringLiteral("\\Photoshop.exe"), QStringLiteral("PS"), install,
                             QStringLiteral("Photoshop.exe")};
    const PluginChecker checker(OsFamily::windows);
    // The result keeps the backslash. Outside Windows that is an ordinary character in a file
    // name, so the file checks below must convert it to reach the real folder.
    EXPECT_EQ(checker.getPlugDir(item), install + QStringLiteral("\\Plug-ins"));
    // False because the plug-in is not there yet, but the call also creates the Plug-ins folder,
    // as the next check shows.
    EXPECT_FALSE(checker.checkPlugFileExist(item));
    EXPECT_TRUE(QFileInfo(install + QStringLiteral("/Plug-ins")).isDir());
    QFile plugin(install + QStringLiteral("/Plug-ins/Pixvane.8li"));
    ASSERT_TRUE(plugin.open(QIODevice::WriteOnly));
    plugin.close();
    EXPECT_TRUE(checker.checkPlugFileExist(item));

    // A Plug-ins path that cannot become a folder answers false instead of failing.
    const QString blocked = folder.filePath(QStringLiteral("Blocked"));
    ASSERT_TRUE(QDir().mkpath(blocked));
    // A plain file already holds the name Plug-ins, so the folder cannot be created.
    QFile blocker(blocked + QStringLiteral("/Plug-ins"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    EXPECT_FALSE(checker.checkPlugFileExist(PhotoshopItem{blocked + QStringLiteral("/Photoshop.exe"), {}, blocked, {}}));
    EXPECT_FALSE(checker.checkPlugFileExist(std::nullopt));
}

TEST_F(CmdUtilsTest, pluginChecker_macos_looksBesideTheBundleOrInsideTheInstallationInApplications)
{
    const PluginChecker checker(OsFamily::macos);
    const PhotoshopItem inApplications{QStringLiteral("/Applications/Adobe Photoshop 2024.app"), {},
                                       QStringLiteral("/Applications/Adobe Photoshop 2024"), {}};
    // For a bundle directly in /Applications, Plug-ins is looked for inside the installation
    // folder. Only the path is computed here, so nothing has to exist.
    EXPECT_EQ(checker.getPlugDir(inApplications), QStringLiteral("/Applications/Adobe Photoshop 2024/Plug-ins"));

    const QString install = folder.filePath(QStringLiteral("Adobe Photoshop 2024"));
    const PhotoshopItem nested{install + QStringLiteral("/Adobe Photoshop 2024.app"), {},
                               install + QStringLiteral("/Adobe Photoshop 2024"), {}};
    ASSERT_TRUE(QDir().mkpath(nested.path));
    // Here Plug-ins lies beside the bundle, and the item's third field, install/Adobe Photoshop
    // 2024, is not part of the result.
    EXPECT_EQ(checker.getPlugDir(nested), install + QStringLiteral("/Plug-ins"));
    EXPECT_FALSE(checker.checkPlugFileExist(nested));  // no Plug-ins folder: not made on macOS
    EXPECT_FALSE(QFileInfo::exists(install + QStringLiteral("/Plug-ins")));
    ASSERT_TRUE(QDir().mkpath(install + QStringLiteral("/Plug-ins")));
    EXPECT_FALSE(checker.checkPlugFileExist(nested));
    // The macOS plug-in is made as a folder, so the check must accept a directory and not only a
    // regular file.
    ASSERT_TRUE(QDir().mkpath(install + QStringLiteral("/Plug-ins/Pixvane.plugin")));
    EXPECT_TRUE(checker.checkPlugFileExist(nested));
}

TEST_F(CmdUtilsTest, pluginChecker_elsewhere_theSimulatorNeedsNoFile)
{
    const PluginChecker checker(OsFamily::other);
    const PhotoshopItem item{QStringLiteral("/opt/ps-sim"), {}, QStringLiteral("/opt"), {}};
    // /opt/ps-sim is never created by the test: having an item is enough here, while an empty one
    // still gives false.
    EXPECT_TRUE(checker.checkPlugFileExist(item));
    EXPECT_FALSE(checker.checkPlugFileExist(std::nullopt));
    EXPECT_EQ(checker.getPlugDir(item), std::nullopt);
}

} // namespace
