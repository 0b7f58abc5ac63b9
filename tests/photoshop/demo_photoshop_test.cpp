// The demo's Photoshop installation as scripts/run writes it, read from the environment folder and
// started by the program's own code, as the open-Photoshop dialog's "打开" starts an installation.
#include "core/json.h"
#include "photoshop/cmd_utils.h"
#include "photoshop/photoshop_setting_manager.h"
#include "platform/qt_process_runner.h"
#include "support/reserved_port.h"
#include "support/test_support.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// Runs a function of the demo's script with `arguments`; its exit code, -1 when it did not end.
int demoFunction(const QString &function, const QStringList &arguments)
{
    QProcess bash;
    bash.setProcessChannelMode(QProcess::ForwardedChannels);
    bash.start(QStringLiteral("bash"), QStringList{QStringLiteral("-c"), QStringLiteral(". \"$0\" && \"$@\""),
                                                   QStringLiteral(DEMO_PHOTOSHOP_SCRIPT), function}
                                           + arguments);
    if (!bash.waitForFinished(10000))
        return -1;
    return bash.exitStatus() == QProcess::NormalExit ? bash.exitCode() : -1;
}

// Whether the process runs: the demo's simulator is not this test's child, and a process that
// nobody reaps stays a zombie.
bool running(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype state = text.lastIndexOf(')') + 2;
    return state > 1 && state < text.size() && text[state] != 'Z';
}

// Ends the simulator a failed test leaves running.
struct EndedWithTheTest {
    qint64 pid = 0;
    ~EndedWithTheTest()
    {
        if (pid > 0 && running(pid))
            ::kill(pid_t(pid), SIGKILL);
    }
};

Json readJson(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return Json::parse(file.readAll().toStdString(), nullptr, false);
}

} // namespace

// The simulator started through the installation serves the demo's port and writes the demo's
// document files; the demo's end ends it, and leaves alone a process that took a noted id since.
TEST(DemoPhotoshopInstallation, startedAsTheProgramStartsPhotoshop_itRecordsForTheDemo_andTheDemoEndsIt)
{
    QTemporaryDir demo;
    const QString env = demo.filePath(QStringLiteral("env"));
    const QString record = demo.filePath(QStringLiteral("photoshop"));
    const QString log = demo.filePath(QStringLiteral("ps-sim.log"));
    const QString started = demo.filePath(QStringLiteral("photoshops-started"));
    ReservedPort reserved;
    const QString port = QString::number(reserved.port());
    ASSERT_EQ(demoFunction(QStringLiteral("pixvane_demo_photoshop"),
                           {env, QStringLiteral(PS_SIM_PATH), port, record, log, started}),
              0);

    PhotoshopSettingManager::Environment environment;
    environment.os = OsFamily::other;
    environment.envDir = env;
    QtProcessRunner runner;
    CmdUtils cmd(runner, OsFamily::other);
    PhotoshopSettingManager store(PhotoshopSettingManager::filePathIn(demo.filePath(QStringLiteral("usr"))), environment, &cmd);
    ASSERT_TRUE(store.initConfig());
    const std::optional<PhotoshopItem> current = store.getCurrent();
    ASSERT_TRUE(current);
    reserved.release();
    cmd.startPS(current->path);

    EndedWithTheTest simulator;
    qint64 &pid = simulator.pid;
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        QFile noted(started);
        pid = noted.open(QIODevice::ReadOnly) ? noted.readLine().trimmed().toLongLong() : 0;
        return pid > 0 && running(pid);
    }, 30000)) << "the installation started nothing";
    // A selection made from the command line reaches it on the demo's port, and the document it
    // then holds is written into the demo's record folder.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        return QProcess::execute(QStringLiteral(PS_SIM_PATH),
                                 {QStringLiteral("--select"), QStringLiteral("10,20,110,220"), QStringLiteral("--port"), port})
            == 0;
    }, 30000)) << "nothing serves the demo's port";
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        const Json state = readJson(record + QStringLiteral("/state.json"));
        return state.is_object() && state["documents"][0]["selection"] == Json::parse("[10, 20, 110, 220]")
            && QFileInfo::exists(record + QStringLiteral("/document-1.png"));
    }, 30000));
    QFile output(log);
    ASSERT_TRUE(output.open(QIODevice::ReadOnly));
    EXPECT_TRUE(output.readAll().contains("port=" + port.toLatin1()));

    // Another program that has since been given a noted process id.
    QProcess other;
    other.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(other.waitForStarted());
    QFile more(started);
    ASSERT_TRUE(more.open(QIODevice::Append));
    more.write(QByteArray::number(other.processId()) + '\n');
    more.close();

    ASSERT_EQ(demoFunction(QStringLiteral("pixvane_demo_end_photoshops"), {started, record}), 0);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !running(pid); }, 30000)) << "the simulator outlives the demo";
    EXPECT_TRUE(running(other.processId()));
    other.kill();
    other.waitForFinished();
}
