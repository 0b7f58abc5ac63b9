/*
 * Tests both ends of the "frameworkx" channel. The FrameworkxTest cases go from the static
 * FrameworkX calls through the installed MethodChannelFrameworkx to a fake channel, and check what
 * is sent and how answers and errors come back. The DesktopFrameworkx cases call the desktop
 * implementation directly, with real processes, and then the set of desktop channels. Both sides
 * have to agree on the text "1" for a running process and on a process id sent as text.
 */
#include "fake_native_channels.h"
#include "platform/desktop_frameworkx_channel.h"
#include "platform/desktop_native_channels.h"
#include "platform/frameworkx.h"
#include "platform/method_channel_frameworkx.h"
#include "support/test_support.h"

#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

using TestSupport::runTask;

namespace {

// Installs the plug-in over a channel the test plays, for the test's lifetime.
struct FrameworkxTest : testing::Test {
    // The constructor body runs after the members exist, and the destructor body before they go,
    // so the global instance never points at a destroyed plug-in.
    FrameworkxTest() { FrameworkxPlatform::setInstance(&plugin); }
    ~FrameworkxTest() override { FrameworkxPlatform::setInstance(nullptr); }

    // Has to be declared before `plugin`, whose initialiser uses it.
    std::shared_ptr<FakeMethodChannel> channel = std::make_shared<FakeMethodChannel>(QStringLiteral("frameworkx"));
    MethodChannelFrameworkx plugin{channel};
};

// Reads the name the Linux kernel keeps for this process, without its line end. The kernel cuts it
// to 15 characters, so it can be shorter than the file name. Empty where /proc cannot be read.
QString ownProcessName()
{
    QFile comm(QStringLiteral("/proc/self/comm"));
    return comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll()).trimmed() : QString();
}

// Runs the task to its end and gives the code of its MethodChannelError. Other exceptions pass
// through, and the text for no error makes a wrongly successful call show up in the comparison.
QString errorCodeOf(QCoro::Task<Json> task)
{
    try {
        runTask(std::move(task));
    } catch (const MethodChannelError &error) {
        return error.code();
    }
    return QStringLiteral("(no error)");
}

} // namespace

// The comparison is strict: the number 1, the boolean true, a null answer and the text "11" all
// count as not running.
TEST_F(FrameworkxTest, isProcessRunning_asksThePlugin_andIsTrueOnlyForTheTextOne)
{
    const std::vector<std::pair<Json, bool>> answers{
        {Json("1"), true}, {Json("0"), false}, {Json(1), false}, {Json(true), false}, {Json(), false}, {Json("11"), false},
    };
    for (const auto &[answer, running] : answers) {
        channel->answer = answer;
        EXPECT_EQ(runTask(FrameworkX::isProcessRunning()), running) << answer.dump();
    }
    // Indexing an empty vector would be undefined, so the test stops here if nothing was called.
    ASSERT_FALSE(channel->calls.empty());
    EXPECT_EQ(channel->calls[0].method, QStringLiteral("isProcessRunning"));
    EXPECT_EQ(channel->calls[0].arguments, (Json{{"package", "package"}}));
}

TEST_F(FrameworkxTest, launchApplication_sendsThePath_andAnswersThePluginsText)
{
    channel->answer = "4242";
    EXPECT_EQ(runTask(FrameworkX::launchApplication(QStringLiteral("Adobe Photoshop 2024.app"))), QStringLiteral("4242"));
    EXPECT_EQ(channel->calls.back().method, QStringLiteral("launchApplication"));
    EXPECT_EQ(channel->calls.back().arguments, (Json{{"path", "Adobe Photoshop 2024.app"}}));
    // A null answer has to become nullopt, not an empty text.
    channel->answer = Json();
    EXPECT_EQ(runTask(FrameworkX::launchApplication(QStringLiteral("x"))), std::nullopt);
}

// Neither call may turn the plug-in's error into an ordinary answer such as false or nullopt.
TEST_F(FrameworkxTest, thePluginsFailures_reachTheCaller)
{
    channel->failure.emplace(QStringLiteral("unavailable"), QStringLiteral("no host"));
    EXPECT_THROW(runTask(FrameworkX::isProcessRunning()), MethodChannelError);
    EXPECT_THROW(runTask(FrameworkX::launchApplication(QStringLiteral("x"))), MethodChannelError);
}

// The test's own process is one sure to be running. It stands second in the list, so the search
// has to go on past a name without a match.
TEST(DesktopFrameworkx, isProcessRunning_looksForTheNamedProcesses)
{
    const QString self = ownProcessName();
    ASSERT_FALSE(self.isEmpty());
    DesktopFrameworkxChannel running({QStringLiteral("no-such-process"), self});
    EXPECT_EQ(runTask(running.invokeMethod(QStringLiteral("isProcessRunning"), Json{{"package", "package"}})), Json("1"));
    DesktopFrameworkxChannel absent({QStringLiteral("no-such-process")});
    EXPECT_EQ(runTask(absent.invokeMethod(QStringLiteral("isProcessRunning"), Json{{"package", "package"}})), Json("0"));
}

TEST(DesktopFrameworkx, launchApplication_startsTheProgramWithoutAShell_orFails)
{
    // `true` ends at once and does nothing, so starting it leaves nothing behind.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("true"));
    ASSERT_FALSE(program.isEmpty());
    DesktopFrameworkxChannel channel({});
    const Json pid = runTask(channel.invokeMethod(QStringLiteral("launchApplication"), Json{{"path", program.toStdString()}}));
    ASSERT_TRUE(pid.is_string());
    EXPECT_GT(QString::fromStdString(pid.get<std::string>()).toLongLong(), 0);

    // A path is a program, never a command line.
    const std::string commandLine = program.toStdString() + "; touch " + TestSupport::dataDir().toStdString() + "/ran";
    // The whole string, including "; touch", is taken as one file name, which does not exist. A
    // shell would have run the second part and created the file checked for next.
    EXPECT_EQ(errorCodeOf(channel.invokeMethod(QStringLiteral("launchApplication"), Json{{"path", commandLine}})),
              QStringLiteral("launch_failed"));
    EXPECT_FALSE(QFile::exists(TestSupport::dataDir() + QStringLiteral("/ran")));
    EXPECT_EQ(errorCodeOf(channel.invokeMethod(QStringLiteral("launchApplication"), Json{{"path", ""}})),
              QStringLiteral("bad_args"));
    EXPECT_EQ(errorCodeOf(channel.invokeMethod(QStringLiteral("hide"), Json::object())), QStringLiteral("not_implemented"));
}

// Asking twice for a name must give the same channel object. The message channel is null on the
// desktop, whereas the bridge's method channel exists but fails its call with "unavailable".
TEST(DesktopFrameworkx, theDesktopHasNoBridgeSide)
{
    DesktopNativeChannels channels;
    EXPECT_EQ(channels.methodChannel(QStringLiteral("frameworkx")), channels.methodChannel(QStringLiteral("frameworkx")));
    EXPECT_EQ(channels.methodChannel(QStringLiteral("frameworkx"))->name(), QStringLiteral("frameworkx"));
    EXPECT_FALSE(channels.messageChannel(QStringLiteral("BRIDGE_MESSAGE_CHANNEL")));
    auto bridge = channels.methodChannel(QStringLiteral("BRIDGE_METHOD_CHANNEL"));
    EXPECT_EQ(errorCodeOf(bridge->invokeMethod(QStringLiteral("launchSystemH5"), Json::object())),
              QStringLiteral("unavailable"));
}
