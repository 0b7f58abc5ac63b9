// Focus and moves between window processes need a real X server with a window manager.
#include "fleet/enum_window.h"
#include "fleet/fleet_host.h"
#include "fleet/multi_window_launcher.h"
#include "fleet/window_controller.h"
#include "fleet/window_fleet.h"
#include "core/app_paths.h"
#include "core/json_file.h"
#include "net/secret_store.h"
#include "hotkey/hot_key_enum_extension.h"
#include "hotkey/hotkey_configuration.h"
#include "hotkey/hotkey_list_entity.h"
#include "model/prompt_manager.h"
#include "fleet/process_state.h"
#include "support/gentle_process.h"
#include "support/test_support.h"
#include "backend_for_start.h"
#include "http_double_server.h"
#include "peers_for_generation.h"
#include "sd_webui_double.h"
#include "trace_file.h"
#include "platform/fake_display_info.h"
#include "x11_drive.h"

#include "platform/startup_trace.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>

using TestSupport::runTask;

namespace {

std::function<bool(const Json &)> windowEvent(int windowId, const char *name, double after = 0)
{
    return [=](const Json &r) {
        return r.value("windowId", -1) == windowId && r.value("name", "") == name && r.value("ms", 0.0) > after;
    };
}

// Clicks like clickIn once the window's tap guard has let go of the tap before: a tap within 200 ms
// of the last one the window took is dropped on purpose.
bool tapIn(qulonglong window, const Json &point)
{
    TestSupport::waitUntil([] { return false; }, 400);
    return clickIn(window, point);
}

// Clicks until the trace shows what the click causes. A window that is still being mapped can come up
// over the point between the activation and the click and take it; clicking a language again is harmless.
std::optional<Json> clickUntil(const TraceFile &trace, qulonglong window, const Json &point, const char *event,
                               const std::function<bool(const Json &)> &match)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!clickIn(window, point))
            return std::nullopt;
        if (auto record = trace.waitFor(event, match, 5000))
            return record;
    }
    return std::nullopt;
}

// Starts the real main window on the X server, logged in against `peers` (so that the splash goes
// on to the main page) and tracing into `trace`.
bool startLoggedIn(QProcess &mainWindow, const TraceFile &trace, const BackendForStart &peers,
                   const QString &program = QStringLiteral(PIXVANE_EXECUTABLE))
{
    BackendForStart::storeToken(BackendDouble::demoUser().token);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PIXVANE_TRACE_FILE"), trace.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    for (const auto &[name, value] : peers.settings())
        environment.insert(name, value);
    mainWindow.setProcessEnvironment(environment);
    mainWindow.start(program, {});
    return mainWindow.waitForStarted();
}

// Opens the main window's settings page once the frame shows its pages; answers the page's trace
// record. `pixelRatio`: the main window's display's.
std::optional<Json> openSettingsPage(const TraceFile &trace, qint64 mainPid, double pixelRatio = 1)
{
    const auto framed = trace.waitFor("mainFrame", [mainPid](const Json &r) {
        return r.value("pid", qint64(0)) == mainPid && r.value("inited", false) && r.value("hasConnCfg", false);
    }, 20000);
    if (!framed)
        return std::nullopt;
    return clickUntil(trace, (*framed)["nativeWindow"].get<qulonglong>(),
                      devicePoint((*framed)["controls"]["nav1"], pixelRatio), "settingsPage",
                      [mainPid](const Json &r) { return r.value("pid", qint64(0)) == mainPid; });
}

// The first trace record of a dialog the main window opened after `after` (wall-clock ms).
std::optional<Json> dialogShown(const TraceFile &trace, qint64 mainPid, const char *name, double after)
{
    return trace.waitFor("dialog", [=](const Json &r) {
        return r.value("pid", qint64(0)) == mainPid && r.value("name", "") == name && r.value("ms", 0.0) > after;
    });
}

// The main window's language dialog, opened from the settings page's language row, confirmed with
// `lang`; answers the settings page's record in that language.
std::optional<Json> switchLanguage(const TraceFile &trace, qint64 mainPid, qulonglong window, const Json &languageRow,
                                   const char *lang)
{
    const double before = StartupTrace::nowMs();
    const auto dialog = clickUntil(trace, window, languageRow, "dialog", [=](const Json &r) {
        return r.value("pid", qint64(0)) == mainPid && r.value("name", "") == "language" && r.value("ms", 0.0) > before;
    });
    if (!dialog || !tapIn(window, (*dialog)["controls"][std::string("lang:") + lang])
        || !tapIn(window, (*dialog)["controls"]["confirm"]))
        return std::nullopt;
    return trace.waitFor("settingsPage", [=](const Json &r) {
        return r.value("pid", qint64(0)) == mainPid && r.value("lang", "") == lang;
    });
}

// This process as the window host of tool-window processes that trace what they do.
struct HostedWindowsX11 : testing::Test {
    TraceFile trace;
    FleetHost host;
    std::optional<FakeDisplayInfo> display;

    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs an X server";
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "needs xdotool";
        ASSERT_TRUE(windowManagerServes()) << noWindowManager;
        // The launcher sizes a window for the display it reads, as the main window's process does on
        // the user's; this process's own platform is offscreen.
        display.emplace(xScreenSize());
        ASSERT_TRUE(hostWindowsOnX11(host, trace, QStringLiteral(PIXVANE_EXECUTABLE)));
    }
    void TearDown() override { WindowFleet::setEndpoint(nullptr); }
};

} // namespace

TEST_F(HostedWindowsX11, focusMovesBetweenToolWindows_andTheHostMovesThem)
{

    runTask(MultiWindowLauncher::launchMultiWindow(EnumWindow::CROP_IMG), 20000);
    ASSERT_TRUE(trace.waitFor("windowEvent", windowEvent(60, "focus")));
    runTask(MultiWindowLauncher::launchMultiWindow(EnumWindow::HOTKEY), 20000);
    const auto hotkeyFocus = trace.waitFor("windowEvent", windowEvent(70, "focus"));
    ASSERT_TRUE(hotkeyFocus);
    EXPECT_TRUE(trace.waitFor("windowEvent", windowEvent(60, "blur", (*hotkeyFocus)["ms"].get<double>() - 1000)));

    // Launching the open kind again brings it forward.
    const double before = (*hotkeyFocus)["ms"].get<double>();
    runTask(MultiWindowLauncher::launchMultiWindow(EnumWindow::CROP_IMG), 20000);
    EXPECT_TRUE(trace.waitFor("windowEvent", windowEvent(60, "focus", before)));
    EXPECT_TRUE(trace.waitFor("windowEvent", windowEvent(70, "blur", before)));

    auto controller = WindowController::fromWindowId(60);
    runTask(controller->setFrame(QRectF(120, 90, 700, 500)));
    EXPECT_TRUE(trace.waitFor("windowEvent", windowEvent(60, "moved", before)));
}

// The prompt words window opened as the crop and expand window's expand panel opens it (openFrom
// 2): its "use" answers the real window 60 with both word lists, without "openFrom", and the
// window closes while window 60 stays.
TEST_F(HostedWindowsX11, promptWordsOpenedFromTheExpandPanel_answerWindow60_andClose)
{
    runTask(MultiWindowLauncher::launchMultiWindow(EnumWindow::CROP_IMG), 20000);
    const qint64 expandPid = host.processIdOf(60);
    ASSERT_GT(expandPid, 0);
    const Json cat{{"id", 7}, {"level", 1}, {"key", "(cat)"}, {"name", "猫"}};
    const Json blurry{{"id", 8}, {"level", 0}, {"key", "blurry"}, {"name", ""}};
    const Json args{{"isNegative", true}, {"promptArr", Json::array({cat})}, {"negativePromptArr", Json::array({blurry})},
                    {"openFrom", 2}};
    runTask(MultiWindowLauncher::launchMultiWindow(EnumWindow::PROMPT_WORD, args), 20000);
    const qint64 promptPid = host.processIdOf(50);
    const auto shown = trace.waitFor("promptWords", [promptPid](const Json &r) {
        return r.value("pid", qint64(0)) == promptPid && r.value("inited", false);
    }, 20000);
    ASSERT_TRUE(shown);
    EXPECT_EQ((*shown)["isNegative"], true);
    ASSERT_TRUE(trace.waitFor("windowEvent", windowEvent(50, "focus")));

    const auto answer = clickUntil(trace, (*shown)["nativeWindow"].get<qulonglong>(), (*shown)["controls"]["use"],
                                   "windowCall", [expandPid](const Json &r) {
                                       return r.value("pid", qint64(0)) == expandPid && r.value("method", "") == "refresh_prompt";
                                   });
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)["from"], 50);
    ASSERT_TRUE((*answer)["arguments"].is_string());
    EXPECT_EQ(Json::parse((*answer)["arguments"].get<std::string>()).dump(),
              Json({{"promptArr", Json::array({cat})}, {"negativePromptArr", Json::array({blurry})}}).dump());
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !host.openWindowIds().contains(50); }, 15000));
    EXPECT_TRUE(host.openWindowIds().contains(60));
}

// A tool window opened from the main window covers the main window with its mask: a click there
// reaches no control and brings the tool window forward instead. Once the tool window is gone the
// next focus change clears the mask, and the main window's controls work again.
TEST(WindowProcessesX11, theMainWindowsMask_followsAToolWindow_openedAndClosed)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server";
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs xdotool";
    TraceFile trace;
    BackendForStart peers;
    GentleProcess mainWindow;
    ASSERT_TRUE(startLoggedIn(mainWindow, trace, peers));
    const qint64 mainPid = mainWindow.processId();
    auto frame = [mainPid](bool masked, double after) {
        return [=](const Json &r) {
            return r.value("pid", qint64(0)) == mainPid && r.value("inited", false) && r.value("enableMask", !masked) == masked
                && r.value("maskShown", !masked) == masked && r.value("ms", 0.0) > after;
        };
    };
    ASSERT_TRUE(trace.waitFor("mainFrame", frame(false, 0), 20000));
    // Focused: a window manager serves the display and manages the main window.
    ASSERT_TRUE(trace.waitFor("windowEvent", windowEvent(0, "focus")));
    const auto shown = openSettingsPage(trace, mainPid);
    ASSERT_TRUE(shown);
    EXPECT_EQ((*shown)["lang"], "zh_CN");
    const qulonglong window = (*shown)["nativeWindow"].get<qulonglong>();
    const Json controls = (*shown)["controls"];

    ASSERT_TRUE(tapIn(window, controls["row:hotkey"]));
    const auto opened = trace.waitFor("windowEvent", windowEvent(70, "focus"), 20000);
    ASSERT_TRUE(opened);
    const qint64 toolPid = (*opened)["pid"].get<qint64>();
    const auto masked = trace.waitFor("mainFrame", frame(true, 0));
    ASSERT_TRUE(masked);
    // Beside the main window, so that the clicks below land on the main window.
    const QString toolWindow = xdotool({QStringLiteral("getactivewindow")});
    ASSERT_FALSE(toolWindow.isEmpty());
    xdotool({QStringLiteral("windowmove"), QStringLiteral("--sync"), toolWindow, QStringLiteral("1240"), QStringLiteral("0")});

    // The row under the mask opens nothing; the tool window is called to the front.
    const double beforeClick = (*masked)["ms"].get<double>();
    ASSERT_TRUE(tapIn(window, controls["row:ps_setting"]));
    EXPECT_TRUE(trace.waitFor("windowCall", [&](const Json &r) {
        return r.value("pid", qint64(0)) == toolPid && r.value("method", "") == "sub_window_focus"
            && r.value("ms", 0.0) > beforeClick;
    }));
    EXPECT_FALSE(trace.waitFor("windowEvent", windowEvent(30, "focus"), 1500));

    // The tool window ends; the main window's next focus change takes the mask away.
    const double beforeClose = StartupTrace::nowMs();
    ASSERT_EQ(::kill(pid_t(toolPid), SIGTERM), 0);
    ASSERT_TRUE(clickUntil(trace, window, controls["user"], "mainFrame", frame(false, beforeClose)));
    const auto english = switchLanguage(trace, mainPid, window, controls["language"], "en_US");
    ASSERT_TRUE(english);
    EXPECT_EQ((*english)["signOutText"], "Sign out");

    mainWindow.end();
}

// The main window's panel opens the prompt words window with its prompt; a library word tapped
// there and "use" put the word into the panel's prompt, and the prompt words window closes.
TEST(WindowProcessesX11, promptWordsOpenedFromTheMainPanel_useUpdatesThePanelsPrompt_andCloses)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server";
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs xdotool";
    TraceFile trace;
    BackendForStart peers;
    GentleProcess mainWindow;
    ASSERT_TRUE(startLoggedIn(mainWindow, trace, peers));
    const qint64 mainPid = mainWindow.processId();
    const auto panel = trace.waitFor("panelPrompt", [mainPid](const Json &r) {
        return r.value("pid", qint64(0)) == mainPid;
    }, 20000);
    ASSERT_TRUE(panel);
    EXPECT_EQ((*panel)["prompt"], "");
    ASSERT_TRUE(trace.waitFor("windowEvent", windowEvent(0, "focus")));
    const qulonglong mainNative = (*panel)["nativeWindow"].get<qulonglong>();

    auto promptWindow = [mainPid](const std::function<bool(const Json &)> &also) {
        return [mainPid, also](const Json &r) { return r.value("pid", qint64(0)) != mainPid && also(r); };
    };
    const auto shown = clickUntil(trace, mainNative, (*panel)["promptWords"], "promptWords",
                                  promptWindow([](const Json &r) { return r.value("inited", false) && !r["tiles"].empty(); }));
    ASSERT_TRUE(shown);
    EXPECT_EQ((*shown)["openFrom"], 1);
    const qint64 promptPid = (*shown)["pid"].get<qint64>();
    const qulonglong promptNative = (*shown)["nativeWindow"].get<qulonglong>();
    const std::string key = (*shown)["tiles"][0]["key"].get<std::string>();
    ASSERT_TRUE(trace.waitFor("windowEvent", windowEvent(50, "focus")));

    const auto chosen = clickUntil(trace, promptNative, (*shown)["tiles"][0]["centre"], "promptWords",
                                   promptWindow([&](const Json &r) { return r["promptArr"] == Json::array({key}); }));
    ASSERT_TRUE(chosen);
    const auto updated = clickUntil(trace, promptNative, (*chosen)["controls"]["use"], "panelPrompt",
                                    [mainPid, &key](const Json &r) {
                                        return r.value("pid", qint64(0)) == mainPid && r.value("prompt", "") == key;
                                    });
    ASSERT_TRUE(updated);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(promptPid)); }, 15000));

    mainWindow.end();
}

// The main window opens the engine list window; a card chosen there becomes the stored current
// engine, which the main window's generation panel takes, and connects to, when its window next
// gains the focus.
TEST(WindowProcessesX11, engineChosenInTheEngineListWindow_isTheMainWindowsEngineOnItsNextFocus)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server";
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs xdotool";
    HttpDoubleServer sdServer;
    SdWebuiDouble sd(sdServer);
    ASSERT_TRUE(sdServer.listen());
    const QString host = sdServer.baseUrl();
    const QString usr = AppPaths::applicationSupportDir() + QStringLiteral("/Usr");
    QDir().mkpath(usr);
    Json list = Json::array();
    list.push_back({{"id", "-9"}, {"engine", "server"}, {"name", nullptr}, {"curUse", true}, {"stableDiffusionCfg", {{"host", ""}}}});
    list.push_back({{"id", "4711"}, {"engine", "stable_diffusion"}, {"name", "Studio box"}, {"curUse", false},
                    {"stableDiffusionCfg", {{"host", host.toStdString()}}}});
    ASSERT_TRUE(JsonFile::writeAtomic(usr + QStringLiteral("/ai_cfg.json"), QByteArray::fromStdString(Json{{"list", list}}.dump())));
    const Json engineFile{{"stable_diffusion", {{"host", host.toStdString()}}}, {"advanceds", Json::object()}};
    ASSERT_TRUE(JsonFile::writeAtomic(usr + QStringLiteral("/stable_diffusion_4711.json"),
                                      QByteArray::fromStdString(engineFile.dump())));

    TraceFile trace;
    BackendForStart peers;
    GentleProcess mainWindow;
    ASSERT_TRUE(startLoggedIn(mainWindow, trace, peers));
    const qint64 mainPid = mainWindow.processId();
    auto mainEngine = [mainPid](const char *reason, const char *id, double after) {
        return [=](const Json &r) {
            return r.value("pid", qint64(0)) == mainPid && r.value("reason", "") == reason && r.value("id", "") == id
                && r.value("ms", 0.0) > after;
        };
    };
    const auto started = trace.waitFor("mainEngine", mainEngine("start", "-9", 0), 20000);
    ASSERT_TRUE(started);
    // The generation page shows the engine it took in its engine box, which opens the engine list.
    const auto framed = trace.waitFor("mainFrame", [mainPid](const Json &r) {
        return r.value("pid", qint64(0)) == mainPid && r.value("inited", false) && r.value("hasConnCfg", false);
    }, 20000);
    ASSERT_TRUE(framed);
    const qulonglong mainNative = (*framed)["nativeWindow"].get<qulonglong>();
    const double startedMs = (*started)["ms"].get<double>();
    const auto withEngine = clickUntil(trace, mainNative, (*framed)["controls"]["nav0"], "mainFrame", [=](const Json &r) {
        return r.value("pid", qint64(0)) == mainPid && r.value("ms", 0.0) > startedMs && holds(r, "/controls/engineBox");
    });
    ASSERT_TRUE(withEngine);

    ASSERT_TRUE(tapIn(mainNative, (*withEngine)["controls"]["engineBox"]));
    const auto listShown = trace.waitFor("engineList", [mainPid](const Json &r) {
        return r.value("pid", qint64(0)) != mainPid && r["cards"].size() == 2;
    }, 20000);
    ASSERT_TRUE(listShown);
    EXPECT_EQ((*listShown)["cards"][0]["id"], "-9");
    EXPECT_EQ((*listShown)["cards"][0]["current"], true);
    ASSERT_EQ((*listShown)["cards"][1]["id"], "4711");
    EXPECT_TRUE(trace.waitFor("windowEvent", windowEvent(10, "focus")));

    const double beforeSwitch = (*listShown)["ms"].get<double>();
    const auto switched = clickUntil(trace, (*listShown)["nativeWindow"].get<qulonglong>(), (*listShown)["cards"][1]["centre"],
                                     "engineList", [beforeSwitch](const Json &r) {
                                         return r.value("ms", 0.0) > beforeSwitch && r["cards"].size() == 2
                                             && r["cards"][1]["current"] == true;
                                     });
    ASSERT_TRUE(switched);
    // The switch's test reached the service, and its outcome went to the usage log through the main window.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !sd.requests(QStringLiteral("/sdapi/v1/sd-models")).isEmpty(); }, 10000));
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return peers.sentUsageEvent(QStringLiteral("switch_connection"), QStringLiteral("succeed-host-") + host); }, 10000));
    EXPECT_EQ(JsonFile::read(usr + QStringLiteral("/ai_cfg.json")).value["list"][1]["curUse"], true);

    const double beforeFocus = (*switched)["ms"].get<double>();
    const qsizetype testsBeforeFocus = sd.requests(QStringLiteral("/sdapi/v1/sd-models")).size();
    ASSERT_TRUE(activate(mainNative));
    const auto focused = trace.waitFor("mainEngine", mainEngine("focus", "4711", beforeFocus), 15000);
    ASSERT_TRUE(focused);
    EXPECT_EQ((*focused)["host"], host.toStdString());
    // The panel's connection test of the engine it took reached the service.
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return sd.requests(QStringLiteral("/sdapi/v1/sd-models")).size() > testsBeforeFocus; }, 10000));

    mainWindow.end();
}

namespace {

// The size of an X window as xdotool reads it; an empty size when it cannot.
QSize windowSize(const QString &window)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
    if (!xdotool.waitForFinished(5000))
        return {};
    QSize size;
    for (const QByteArray &line : xdotool.readAllStandardOutput().split('\n')) {
        if (line.startsWith("WIDTH="))
            size.setWidth(line.mid(6).toInt());
        else if (line.startsWith("HEIGHT="))
            size.setHeight(line.mid(7).toInt());
    }
    return size;
}

QString activeWindow()
{
    return xdotool({QStringLiteral("getactivewindow")});
}

} // namespace

TEST_F(HostedWindowsX11, draggingTheBottomRightGrip_resizesTheToolWindow)
{
    runTask(MultiWindowLauncher::launchMultiWindow(EnumWindow::TEST), 20000);
    const auto focused = trace.waitFor("windowEvent", windowEvent(90, "focus"));
    ASSERT_TRUE(focused);
    const QString window = activeWindow();
    ASSERT_FALSE(window.isEmpty());
    const QSize before = windowSize(window);
    ASSERT_FALSE(before.isEmpty());

    // Press 3 pixels inside the bottom-right corner, pull the pointer out, let go.
    const QString id = window;
    const int x = before.width() - 3;
    const int y = before.height() - 3;
    const QStringList drag{QStringLiteral("mousemove"), QStringLiteral("--window"), id, QString::number(x),
                           QString::number(y), QStringLiteral("sleep"), QStringLiteral("0.3"),
                           QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("sleep"),
                           QStringLiteral("0.5"), QStringLiteral("mousemove_relative"), QStringLiteral("--"),
                           QStringLiteral("60"), QStringLiteral("40"), QStringLiteral("sleep"), QStringLiteral("0.3"),
                           QStringLiteral("mousemove_relative"), QStringLiteral("--"), QStringLiteral("60"),
                           QStringLiteral("40"), QStringLiteral("sleep"), QStringLiteral("0.3"),
                           QStringLiteral("mouseup"), QStringLiteral("1")};
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), drag), 0);
    EXPECT_TRUE(trace.waitFor("windowEvent", windowEvent(90, "resized", (*focused)["ms"].get<double>())));
    const bool grown = TestSupport::waitUntil(
        [&] {
            const QSize now = windowSize(window);
            return now.width() >= before.width() + 60 && now.height() >= before.height() + 40;
        },
        5000);
    EXPECT_TRUE(grown) << "before " << before.width() << "x" << before.height() << ", after "
                       << windowSize(window).width() << "x" << windowSize(window).height();
}

namespace {

// Types into the focused window with the X server's keyboard, as a user does.
bool typeText(const QString &text)
{
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"),
                                                         QStringLiteral("20"), text})
        == 0;
}

// Clicks into a field, selects what it holds and types `text` over it.
bool typeInto(qulonglong window, const Json &field, const QString &text)
{
    return clickIn(window, field) && pressKeys(QStringLiteral("ctrl+a")) && pressKeys(QStringLiteral("BackSpace"))
        && (text.isEmpty() || typeText(text));
}

// Every file below `folder` whose bytes hold `text`.
QStringList filesHolding(const QString &folder, const QByteArray &text)
{
    QStringList found;
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
            found << file.fileName();
    }
    return found;
}

// The main window as a real process whose log goes to its output, which the test keeps.
struct LoggedMainWindow {
    TraceFile trace;
    GentleProcess process;
    QByteArray output;

    explicit LoggedMainWindow(const BackendForStart &peers)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PIXVANE_TRACE_FILE"), trace.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("PIXVANE_LOG_STDERR"), QStringLiteral("1"));
        for (const auto &[name, value] : peers.settings())
            environment.insert(name, value);
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&process, &QProcess::readyRead, &process, [this] { output += process.readAll(); });
        process.start(QStringLiteral(PIXVANE_EXECUTABLE), {});
    }
    ~LoggedMainWindow() { stop(); }
    void stop()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.end();
        output += process.readAll();
    }
    qint64 pid() const { return process.processId(); }
    std::function<bool(const Json &)> fromMain(double after = 0) const
    {
        return [pid = pid(), after](const Json &r) { return r.value("pid", qint64(0)) == pid && r.value("ms", 0.0) > after; };
    }
};

// The user's hot key set with `action` (the prompt generator unless named) system-wide on
// `modifiers`+`key`.
bool writeHotkeys(const QStringList &modifiers, const char *key, HotKeyEnum action = HotKeyEnum::prompt_generator)
{
    HotkeyListEntity set = HotkeyConfiguration::getDefault();
    for (HotkeyItemEntity &item : set.list) {
        if (item.name == HotKeyEnumExtension::actionName(action))
            item = HotkeyItemEntity::newHotkey(modifiers, item.name, true, false, QString::fromLatin1(key));
    }
    const QString usr = AppPaths::applicationSupportDir() + QStringLiteral("/Usr");
    QDir().mkpath(usr);
    return JsonFile::writeAtomic(usr + QStringLiteral("/hotkey_cfg2.json"), QByteArray::fromStdString(set.toJson().dump()));
}

} // namespace

// A fresh install: nobody logged in, the login screen typed on with the keyboard. A blank password
// sends nothing; a failing server shows the request layer's message and not the password error; a
// wrong password shows the error and tells the usage log; the demo account and Enter reach the main
// page, the login data stored with the token in the secret store only. Neither password is left in
// the program's output, its trace or any file of its data folder.
TEST(WindowProcessesX11, loginScreen_typedOn_logsInWithTheDemoAccount_andKeepsThePasswordsToItself)
{
    if (!x11Usable())
        GTEST_SKIP() << "needs an X server and xdotool";
    ASSERT_TRUE(windowManagerServes()) << noWindowManager;
    const BackendDouble::User user = BackendDouble::demoUser();
    const QString wrong = QStringLiteral("Wr0ng-Pass!x");
    BackendForStart peers;
    LoggedMainWindow main(peers);
    const auto shown = main.trace.waitFor("loginPage", main.fromMain(), 30000);
    ASSERT_TRUE(shown);
    const qulonglong window = (*shown)["nativeWindow"].get<qulonglong>();
    const Json controls = (*shown)["controls"];
    auto loginRequests = [&] { return peers.backend->requests(QStringLiteral("api/user/login")).size(); };

    ASSERT_TRUE(typeInto(window, controls["email"], user.account));
    ASSERT_TRUE(typeInto(window, controls["password"], QStringLiteral("   ")));
    ASSERT_TRUE(pressKeys(QStringLiteral("Return")));
    // Long enough for a request to reach the double, which answers on this process's loop.
    TestSupport::waitUntil([] { return false; }, 1500);
    EXPECT_EQ(loginRequests(), 0);

    peers.backend->setFault(QStringLiteral("api/user/login"), BackendDouble::Fault::status500);
    double before = StartupTrace::nowMs();
    ASSERT_TRUE(typeInto(window, controls["password"], user.password));
    ASSERT_TRUE(pressKeys(QStringLiteral("Return")));
    const auto toast = main.trace.waitFor("toast", main.fromMain(before), 20000);
    ASSERT_TRUE(toast);
    EXPECT_EQ((*toast)["text"], "服务器开小差了，请稍后重试");
    EXPECT_TRUE(peers.sentUsageEvent(QStringLiteral("auth"), QStringLiteral("fail-res is null")));
    EXPECT_FALSE(main.trace.waitFor("loginPage", [&](const Json &r) { return main.fromMain()(r) && r.value("loginFailed", false); }, 500));

    peers.backend->setFault(QStringLiteral("api/user/login"), BackendDouble::Fault::none);
    before = StartupTrace::nowMs();
    ASSERT_TRUE(typeInto(window, controls["password"], wrong));
    ASSERT_TRUE(pressKeys(QStringLiteral("Return")));
    EXPECT_TRUE(main.trace.waitFor("loginPage", [&](const Json &r) { return main.fromMain(before)(r) && r.value("loginFailed", false); }, 20000));
    EXPECT_TRUE(peers.sentUsageEvent(QStringLiteral("auth"), QStringLiteral("fail-账号或密码错误")));

    ASSERT_TRUE(typeInto(window, controls["password"], user.password));
    ASSERT_TRUE(pressKeys(QStringLiteral("Return")));
    ASSERT_TRUE(main.trace.waitFor("route", [&](const Json &r) { return main.fromMain()(r) && r.value("name", "") == "index"; }, 20000));
    EXPECT_TRUE(peers.sentUsageEvent(QStringLiteral("auth"), QStringLiteral("suc")));
    const auto sent = peers.backend->requests(QStringLiteral("api/user/login"));
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent.last().formValue(QStringLiteral("password")), user.password);

    const Json preferences = JsonFile::read(AppPaths::preferencesFile()).value;
    ASSERT_TRUE(preferences.contains("login_entity")) << preferences.dump();
    EXPECT_FALSE(QString::fromStdString(preferences.dump()).contains(user.token));
    EXPECT_EQ(SecretStore::platformDefault()->read(QString::fromLatin1(SecretStore::loginTokenKey)).value_or(QString()), user.token);

    main.stop();
    ASSERT_FALSE(main.output.isEmpty());
    for (const QString &password : {wrong, user.password}) {
        EXPECT_FALSE(main.output.contains(password.toUtf8())) << password.toStdString();
        EXPECT_TRUE(filesHolding(AppPaths::applicationSupportDir(), password.toUtf8()).isEmpty())
            << filesHolding(AppPaths::applicationSupportDir(), password.toUtf8()).join(' ').toStdString();
        EXPECT_TRUE(filesHolding(QFileInfo(main.trace.path()).path(), password.toUtf8()).isEmpty());
    }
}

// The settings page shows the account; its rows open the Photoshop settings window (30) and the
// hotkey window (70), and a second tap brings the open one forward instead of starting another.
// Signing out, confirmed, opens the login route with the token gone; the next start shows the login
// screen and sends no request with the old token.
TEST(WindowProcessesX11, settingsScreen_opensItsWindows_signsOut_andTheNextStartShowsTheLoginScreen)
{
    if (!x11Usable())
        GTEST_SKIP() << "needs an X server and xdotool";
    ASSERT_TRUE(windowManagerServes()) << noWindowManager;
    const BackendDouble::User user = BackendDouble::demoUser();
    BackendForStart peers;
    BackendForStart::storeToken(user.token);
    auto main = std::make_unique<LoggedMainWindow>(peers);
    const qint64 mainPid = main->pid();
    ASSERT_TRUE(main->trace.waitFor("windowEvent", windowEvent(0, "focus"), 30000));
    const auto shown = openSettingsPage(main->trace, mainPid);
    ASSERT_TRUE(shown);
    EXPECT_EQ((*shown)["uid"], "UID : " + user.uuid.toStdString());
    EXPECT_EQ((*shown)["inviteCode"], user.inviteCode.toStdString());
    const qulonglong window = (*shown)["nativeWindow"].get<qulonglong>();
    const Json controls = (*shown)["controls"];
    auto unmasked = [mainPid](double after) {
        return [=](const Json &r) {
            return r.value("pid", qint64(0)) == mainPid && !r.value("maskShown", true) && r.value("ms", 0.0) > after;
        };
    };

    for (const auto &[row, windowId] : {std::pair{"row:ps_setting", 30}, std::pair{"row:hotkey", 70}}) {
        SCOPED_TRACE(row);
        ASSERT_TRUE(tapIn(window, controls[row]));
        const auto opened = main->trace.waitFor("windowEvent", windowEvent(windowId, "focus"), 20000);
        ASSERT_TRUE(opened);
        const qint64 toolPid = (*opened)["pid"].get<qint64>();
        const QString toolWindow = xdotool({QStringLiteral("getactivewindow")});
        xdotool({QStringLiteral("windowmove"), QStringLiteral("--sync"), toolWindow, QStringLiteral("1240"), QStringLiteral("0")});
        const double again = StartupTrace::nowMs();
        ASSERT_TRUE(tapIn(window, controls[row]));
        EXPECT_TRUE(main->trace.waitFor("windowCall", [&](const Json &r) {
            return r.value("pid", qint64(0)) == toolPid && r.value("method", "") == "sub_window_focus" && r.value("ms", 0.0) > again;
        }));
        EXPECT_FALSE(main->trace.waitFor("windowEvent", [&](const Json &r) {
            return windowEvent(windowId, "focus", again)(r) && r.value("pid", qint64(0)) != toolPid;
        }, 1000));
        const double beforeClose = StartupTrace::nowMs();
        ASSERT_EQ(::kill(pid_t(toolPid), SIGTERM), 0);
        ASSERT_TRUE(clickUntil(main->trace, window, controls["user"], "mainFrame", unmasked(beforeClose)));
    }

    const double beforeSignOut = StartupTrace::nowMs();
    ASSERT_TRUE(tapIn(window, controls["signOut"]));
    const auto confirm = dialogShown(main->trace, mainPid, "signOut", beforeSignOut);
    ASSERT_TRUE(confirm);
    ASSERT_TRUE(tapIn(window, (*confirm)["controls"]["quit"]));
    ASSERT_TRUE(main->trace.waitFor("route", [&](const Json &r) {
        return r.value("pid", qint64(0)) == mainPid && r.value("name", "") == "login" && r.value("ms", 0.0) > beforeSignOut;
    }));
    EXPECT_TRUE(main->trace.waitFor("loginPage", main->fromMain(beforeSignOut)));
    EXPECT_FALSE(SecretStore::platformDefault()->read(QString::fromLatin1(SecretStore::loginTokenKey)));
    EXPECT_FALSE(JsonFile::read(AppPaths::preferencesFile()).value.contains("key_user_info"));
    main.reset();

    const qsizetype requestsBefore = peers.server.requests().size();
    LoggedMainWindow restarted(peers);
    ASSERT_TRUE(restarted.trace.waitFor("loginPage", restarted.fromMain(), 30000));
    const QList<RecordedRequest> sinceRestart = peers.server.requests().mid(requestsBefore);
    EXPECT_TRUE(std::none_of(sinceRestart.begin(), sinceRestart.end(), [&](const RecordedRequest &request) {
        return request.target.contains(user.token.toUtf8()) || request.body.contains(user.token.toUtf8());
    }));
    EXPECT_EQ(peers.backend->requests(QStringLiteral("api/user/login")).size(), 1);
}

// The real main window's hot keys on the X server: a system-wide prompt generator pressed while a
// tool window has the focus, with the locks lit, held, with Shift added; a changed set after
// "hotkey_update"; and again after signing out and in. The tool window registers the same set:
// the main window holds the combination, and the tool window takes it once the main window lets
// it go.
TEST(WindowProcessesX11, theMainWindowsGlobalHotKeys)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server";
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs xdotool";
    ASSERT_TRUE(writeHotkeys({QStringLiteral("control"), QStringLiteral("alt")}, "keyZ"));
    TraceFile trace;
    BackendForStart peers;
    GentleProcess mainWindow;
    ASSERT_TRUE(startLoggedIn(mainWindow, trace, peers, QStringLiteral(HOTKEY_DRIVER)));
    const qint64 mainPid = mainWindow.processId();
    auto grab = [&](auto pidTest, const char *combination, const char *hold, double after) {
        return trace.waitFor("hotkeyGrab", [=](const Json &r) {
            return pidTest(r.value("pid", qint64(0))) && r.value("combination", "") == combination
                && r.value("hold", "") == hold && r.value("ms", 0.0) > after;
        }, 20000);
    };
    auto isMain = [mainPid](qint64 pid) { return pid == mainPid; };
    auto notMain = [mainPid](qint64 pid) { return pid != mainPid; };
    auto presses = [&](auto pidTest) {
        int count = 0;
        for (const Json &r : trace.records()) {
            if (r.value("event", "") == "hotkey" && pidTest(r.value("pid", qint64(0)))
                && r.value("action", "") == "HotKeyEnum.prompt_generator")
                ++count;
        }
        return count;
    };
    // Waits for `count` presses in the main window, and a while more for a late extra one.
    auto mainPressesSettleAt = [&](int count) {
        if (!TestSupport::waitUntil([&] { return presses(isMain) >= count; }, 8000))
            return false;
        QThread::msleep(500);
        return presses(isMain) == count;
    };
    auto key = [](const char *combination) { xdotool({QStringLiteral("key"), QString::fromLatin1(combination)}); };

    ASSERT_TRUE(grab(isMain, "Ctrl+Alt+Z", "held", 0));
    ASSERT_TRUE(trace.waitFor("windowEvent", windowEvent(0, "focus"), 20000));

    // The main window acts: it opens the prompt words window, which takes the focus.
    key("ctrl+alt+z");
    ASSERT_TRUE(mainPressesSettleAt(1));
    ASSERT_TRUE(trace.waitFor("windowEvent", windowEvent(50, "focus"), 20000));
    ASSERT_TRUE(grab(notMain, "Ctrl+Alt+Z", "taken", 0));

    key("ctrl+alt+z");
    EXPECT_TRUE(mainPressesSettleAt(2)) << "another window has the focus";
    xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock"), QStringLiteral("Caps_Lock")});
    key("ctrl+alt+z");
    EXPECT_TRUE(mainPressesSettleAt(3)) << "Num Lock and Caps Lock on";
    xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock"), QStringLiteral("Caps_Lock")});
    xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+alt+z"), QStringLiteral("sleep"), QStringLiteral("1.2"),
             QStringLiteral("keyup"), QStringLiteral("ctrl+alt+z")});
    EXPECT_TRUE(mainPressesSettleAt(4)) << "held for 1.2 s";
    key("ctrl+alt+shift+z");
    EXPECT_TRUE(mainPressesSettleAt(4)) << "Shift added";

    // A new combination saved and announced: the main window moves to it, the tool window takes
    // the old one.
    const double beforeUpdate = StartupTrace::nowMs();
    ASSERT_TRUE(writeHotkeys({QStringLiteral("control"), QStringLiteral("alt")}, "keyP"));
    mainWindow.write("hotkey_update\n");
    ASSERT_TRUE(grab(isMain, "Ctrl+Alt+P", "held", beforeUpdate));
    ASSERT_TRUE(grab(notMain, "Ctrl+Alt+Z", "held", beforeUpdate));
    key("ctrl+alt+p");
    EXPECT_TRUE(mainPressesSettleAt(5)) << "the new combination";
    const int toolPresses = presses(notMain);
    key("ctrl+alt+z");
    EXPECT_TRUE(TestSupport::waitUntil([&] { return presses(notMain) > toolPresses; }, 8000));
    EXPECT_TRUE(mainPressesSettleAt(5)) << "the old combination";

    // Signed out and in: the main page is built anew and registers the set again.
    const double beforeSignOut = StartupTrace::nowMs();
    mainWindow.write("signout\n");
    ASSERT_TRUE(trace.waitFor("route", [&](const Json &r) {
        return r.value("pid", qint64(0)) == mainPid && r.value("name", "") == "login" && r.value("ms", 0.0) > beforeSignOut;
    }));
    mainWindow.write("signin\n");
    ASSERT_TRUE(grab(isMain, "Ctrl+Alt+P", "held", beforeSignOut));
    key("ctrl+alt+p");
    EXPECT_TRUE(mainPressesSettleAt(6)) << "after signing out and in";

    mainWindow.end();
}

// The show/minimise hot key, bound system-wide and pressed on the X server's keyboard: a press
// minimises the main window, the next brings it back in front with the focus, twice over.
TEST(WindowProcessesX11, showMinimiseHotKey_minimisesTheMainWindow_andTheNextPressBringsItBack)
{
    if (!x11Usable())
        GTEST_SKIP() << "needs an X server and xdotool";
    ASSERT_TRUE(windowManagerServes()) << noWindowManager;
    ASSERT_TRUE(writeHotkeys({QStringLiteral("control"), QStringLiteral("alt")}, "keyM", HotKeyEnum::focus_pixvane));
    TraceFile trace;
    BackendForStart peers;
    GentleProcess mainWindow;
    ASSERT_TRUE(startLoggedIn(mainWindow, trace, peers));
    const qint64 mainPid = mainWindow.processId();
    ASSERT_TRUE(trace.waitFor("hotkeyGrab", [mainPid](const Json &r) {
        return r.value("pid", qint64(0)) == mainPid && r.value("combination", "") == "Ctrl+Alt+M"
            && r.value("hold", "") == "held";
    }, 20000));
    const auto framed = trace.waitFor("mainFrame", [mainPid](const Json &r) {
        return r.value("pid", qint64(0)) == mainPid && r.value("inited", false) && r.value("hasConnCfg", false);
    }, 20000);
    ASSERT_TRUE(framed);
    ASSERT_TRUE(trace.waitFor("windowEvent", windowEvent(0, "focus")));
    const qulonglong window = (*framed)["nativeWindow"].get<qulonglong>();
    const QString windowId = QString::number(window);

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(pressKeys(QStringLiteral("ctrl+alt+m")));
        EXPECT_TRUE(TestSupport::waitUntil([&] { return windowHidden(window); }, 10000)) << "a press minimises";
        ASSERT_TRUE(pressKeys(QStringLiteral("ctrl+alt+m")));
        EXPECT_TRUE(TestSupport::waitUntil([&] { return !windowHidden(window) && activeWindow() == windowId; }, 10000))
            << "the next press brings it back; active: " << activeWindow().toStdString();
    }
    mainWindow.end();
}

// The operation drop-down of the main panel, opened with the real pointer: the X server's Escape
// key closes it without a choice.
TEST(WindowProcessesX11, escapeOnTheKeyboard_closesThePanelsOperationDropDown)
{
    if (!x11Usable())
        GTEST_SKIP() << "needs an X server and xdotool";
    ASSERT_TRUE(windowManagerServes()) << noWindowManager;
    TraceFile trace;
    BackendForStart peers;
    GentleProcess mainWindow;
    ASSERT_TRUE(startLoggedIn(mainWindow, trace, peers));
    const qint64 mainPid = mainWindow.processId();
    const auto fromMain = [mainPid](double after) {
        return [=](const Json &r) { return r.value("pid", qint64(0)) == mainPid && r.value("ms", 0.0) > after; };
    };
    const auto panel = trace.waitFor("mainPanel", [&](const Json &r) {
        return fromMain(0)(r) && !r.value("operationDropdown", Json()).is_null();
    }, 30000);
    ASSERT_TRUE(panel);
    const qulonglong window = (*panel)["nativeWindow"].get<qulonglong>();
    const auto menu = [&](bool open, double after) {
        return [=](const Json &r) { return fromMain(after)(r) && r.value("open", !open) == open; };
    };

    const double before = StartupTrace::nowMs();
    const auto opened = clickUntil(trace, window, (*panel)["operationDropdown"], "dropdownMenu", menu(true, before));
    ASSERT_TRUE(opened);
    EXPECT_EQ((*opened)["rows"], 8);
    const double pressed = StartupTrace::nowMs();
    ASSERT_TRUE(pressKeys(QStringLiteral("Escape")));
    EXPECT_TRUE(trace.waitFor("dropdownMenu", menu(false, pressed), 10000));
    // Nothing was chosen: the panel stays on its operation.
    EXPECT_FALSE(trace.waitFor("mainPanel", [&](const Json &r) {
        return fromMain(pressed)(r) && r.value("operation", "") != (*panel)["operation"];
    }, 1000));
    mainWindow.end();
}

namespace {

// The user's file of hot keys as the program keeps it.
HotkeyListEntity storedHotkeys()
{
    const QString path = AppPaths::applicationSupportDir() + QStringLiteral("/Usr/hotkey_cfg2.json");
    return HotkeyListEntity::fromJson(JsonFile::read(path).value);
}

int rowNamed(const Json &rows, HotKeyEnum action)
{
    const std::string name = HotKeyEnumExtension::actionName(action).toStdString();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].value("name", "") == name)
            return int(i);
    }
    return -1;
}

} // namespace

// The hot key window opened from the real settings screen. A combination another row holds marks
// both rows and Save refuses; a free one saved reaches the file, the window closes, the main window
// says so and shows the new hint, and the new combination then acts in the main window while the
// old one does not.
TEST(WindowProcessesX11, hotkeyWindow_fromTheSettingsScreen_savesAFreeCombination_whichTheMainWindowThenObeys)
{
    if (!x11Usable())
        GTEST_SKIP() << "needs an X server and xdotool";
    ASSERT_TRUE(windowManagerServes()) << noWindowManager;
    BackendForStart peers;
    BackendForStart::storeToken(BackendDouble::demoUser().token);
    LoggedMainWindow main(peers);
    const qint64 mainPid = main.pid();
    const TraceFile &trace = main.trace;
    ASSERT_TRUE(trace.waitFor("windowEvent", windowEvent(0, "focus"), 30000));
    const auto settings = openSettingsPage(trace, mainPid);
    ASSERT_TRUE(settings);
    const qulonglong mainNative = (*settings)["nativeWindow"].get<qulonglong>();

    ASSERT_TRUE(tapIn(mainNative, (*settings)["controls"]["row:hotkey"]));
    auto fromTool = [mainPid](double after, std::function<bool(const Json &)> also) {
        return [=](const Json &r) { return r.value("pid", qint64(0)) != mainPid && r.value("ms", 0.0) > after && also(r); };
    };
    const auto opened = trace.waitFor("hotkeyWindow", fromTool(0, [](const Json &r) { return r["rows"].size() == 14; }), 30000);
    ASSERT_TRUE(opened);
    const qint64 toolPid = (*opened)["pid"].get<qint64>();
    const qulonglong toolNative = (*opened)["nativeWindow"].get<qulonglong>();
    const Json controls = (*opened)["controls"];
    const int prompt = rowNamed((*opened)["rows"], HotKeyEnum::prompt_generator);
    const int text2pic = rowNamed((*opened)["rows"], HotKeyEnum::text2pic);
    ASSERT_GE(prompt, 0);
    ASSERT_GE(text2pic, 0);
    EXPECT_EQ((*opened)["rows"][prompt]["text"], "Ctrl+Alt+Z");
    EXPECT_EQ((*opened)["rows"][text2pic]["text"], "Ctrl+Q");
    const QByteArray savedBefore = QByteArray::fromStdString(storedHotkeys().toJson().dump());

    // The prompt generator's row records the keyboard.
    const auto recording = clickUntil(trace, toolNative, (*opened)["rows"][prompt]["centre"], "hotkeyWindow",
                                      fromTool(0, [prompt](const Json &r) {
                                          return r.value("selected", -1) == prompt && r["rows"][prompt].value("recording", false);
                                      }));
    ASSERT_TRUE(recording);

    // Ctrl+Q is the text-to-picture row's: both rows show the conflict, and Save refuses.
    double before = StartupTrace::nowMs();
    ASSERT_TRUE(pressKeys(QStringLiteral("ctrl+q")));
    const auto conflict = trace.waitFor("hotkeyWindow", fromTool(before, [](const Json &r) { return !r["conflicts"].empty(); }));
    ASSERT_TRUE(conflict);
    EXPECT_EQ((*conflict)["conflicts"], Json::array({text2pic, prompt}));
    EXPECT_TRUE((*conflict)["rows"][text2pic].value("conflict", false));
    EXPECT_TRUE((*conflict)["rows"][prompt].value("conflict", false));
    EXPECT_EQ((*conflict)["rows"][prompt]["text"], "Ctrl+Q");
    EXPECT_FALSE((*conflict).value("saveActive", true));
    before = StartupTrace::nowMs();
    ASSERT_TRUE(tapIn(toolNative, controls["save"]));
    EXPECT_TRUE(trace.waitFor("toast", [=](const Json &r) {
        return r.value("pid", qint64(0)) == toolPid && r.value("ms", 0.0) > before && r.value("text", "") == "当前未修改快捷键";
    }));
    EXPECT_EQ(QByteArray::fromStdString(storedHotkeys().toJson().dump()), savedBefore);

    // A free combination is taken, and saved.
    before = StartupTrace::nowMs();
    ASSERT_TRUE(pressKeys(QStringLiteral("ctrl+alt+p")));
    const auto taken = trace.waitFor("hotkeyWindow", fromTool(before, [prompt](const Json &r) {
        return r["conflicts"].empty() && r.value("saveActive", false) && r["rows"][prompt].value("text", "") == "Ctrl+Alt+P";
    }));
    ASSERT_TRUE(taken);
    before = StartupTrace::nowMs();
    ASSERT_TRUE(tapIn(toolNative, controls["save"]));
    EXPECT_TRUE(trace.waitFor("toast", [=](const Json &r) {
        return r.value("pid", qint64(0)) == mainPid && r.value("ms", 0.0) > before && r.value("text", "") == "保存成功";
    }));
    EXPECT_TRUE(trace.waitFor("promptHint", [=](const Json &r) {
        return r.value("pid", qint64(0)) == mainPid && r.value("ms", 0.0) > before && r.value("hint", "") == "按Ctrl+Alt+P可快捷打开";
    }));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return processEnded(toolPid); }, 15000)) << "the hotkey window stays open";
    const HotkeyListEntity stored = storedHotkeys();
    ASSERT_EQ(stored.list.size(), 14);
    EXPECT_EQ(stored.list[prompt].keycode, QStringLiteral("keyP"));
    EXPECT_EQ(stored.list[prompt].modifiers, (QStringList{QStringLiteral("control"), QStringLiteral("alt")}));
    EXPECT_EQ(stored.list[prompt].modifiersLabel, (QStringList{QStringLiteral("Ctrl"), QStringLiteral("Alt")}));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return peers.sentUsageEvent(QStringLiteral("use_hotkey"), QStringLiteral("success")); }, 10000));

    // In the main window the old combination does nothing now, the new one opens the prompt words.
    auto promptPresses = [&](double after) {
        int count = 0;
        for (const Json &r : trace.records()) {
            if (r.value("event", "") == "hotkey" && r.value("pid", qint64(0)) == mainPid && r.value("ms", 0.0) > after
                && r.value("action", "") == "HotKeyEnum.prompt_generator")
                ++count;
        }
        return count;
    };
    ASSERT_TRUE(activate(mainNative));
    before = StartupTrace::nowMs();
    ASSERT_TRUE(pressKeys(QStringLiteral("ctrl+alt+z")));
    QThread::msleep(1500);
    TestSupport::waitUntil([] { return false; }, 500);
    EXPECT_EQ(promptPresses(before), 0) << "the old combination acted";
    ASSERT_TRUE(pressKeys(QStringLiteral("ctrl+alt+p")));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return promptPresses(before) == 1; }, 10000)) << "the new combination did not act";
    EXPECT_TRUE(trace.waitFor("windowEvent", windowEvent(50, "focus", before), 20000));
}

// The Stable Diffusion advanced settings window, opened by the main window's hot key: Esc pressed
// on the keyboard while the window has the focus closes it, and saves nothing.
TEST(WindowProcessesX11, sdAdvanceWindow_closesOnARealEsc_andSavesNothing)
{
    if (!x11Usable())
        GTEST_SKIP() << "needs an X server and xdotool";
    ASSERT_TRUE(windowManagerServes()) << noWindowManager;
    HttpDoubleServer sdServer;
    SdWebuiDouble sd(sdServer);
    ASSERT_TRUE(sdServer.listen());
    const QString engineFile = AppPaths::applicationSupportDir() + QStringLiteral("/Usr/stable_diffusion_4711.json");
    writeWebServiceEngine(sdServer, engineFile);
    ASSERT_TRUE(writeHotkeys({QStringLiteral("control"), QStringLiteral("alt")}, "keyA", HotKeyEnum::advanced));
    BackendForStart peers;
    BackendForStart::storeToken(BackendDouble::demoUser().token);
    LoggedMainWindow main(peers);
    const qint64 mainPid = main.pid();
    ASSERT_TRUE(main.trace.waitFor("hotkeyGrab", [mainPid](const Json &r) {
        return r.value("pid", qint64(0)) == mainPid && r.value("combination", "") == "Ctrl+Alt+A" && r.value("hold", "") == "held";
    }, 30000));
    ASSERT_TRUE(main.trace.waitFor("windowEvent", windowEvent(0, "focus"), 30000));
    ASSERT_TRUE(pressKeys(QStringLiteral("ctrl+alt+a")));
    const auto focused = main.trace.waitFor("windowEvent", windowEvent(20, "focus"), 30000);
    ASSERT_TRUE(focused) << "the advanced settings window did not open";
    const qint64 advancePid = (*focused)["pid"].get<qint64>();
    const std::string stored = JsonFile::read(engineFile).value.dump();

    // The window registers its hot keys as it starts: a press before that reaches nothing, and the
    // user presses again.
    bool closed = false;
    for (int press = 0; press < 5 && !closed; ++press) {
        ASSERT_TRUE(pressKeys(QStringLiteral("Escape")));
        closed = TestSupport::waitUntil([&] { return processEnded(advancePid); }, 3000);
    }
    EXPECT_TRUE(closed) << "Esc did not close the window";
    EXPECT_TRUE(main.trace.waitFor("hotkey", [advancePid](const Json &r) {
        return r.value("pid", qint64(0)) == advancePid && r.value("action", "") == "HotKeyEnum.close_dialog";
    }, 1000));
    EXPECT_EQ(JsonFile::read(engineFile).value.dump(), stored);
}

// The engine connection dialog of the engine list window, typed into with the X server's keyboard
// and its engine-type list opened with the real pointer: Esc closes the list only, and the dialog
// stays with what was typed; the next Esc is the window's close hot key, as it always has been.
TEST_F(HostedWindowsX11, engineDialog_escOverTheOpenTypeList_closesTheListOnly_andTheNextEscTheWindow)
{
    // An engine is current, as when a user opens the list: without one the list closes on its next reload.
    HttpDoubleServer sdServer;
    SdWebuiDouble sd(sdServer);
    ASSERT_TRUE(sdServer.listen());
    writeWebServiceEngine(sdServer, AppPaths::applicationSupportDir() + QStringLiteral("/Usr/stable_diffusion_4711.json"));
    runTask(MultiWindowLauncher::launchMultiWindow(EnumWindow::AI_ENGINE_LIST), 20000);
    const qint64 listPid = host.processIdOf(10);
    ASSERT_GT(listPid, 0);
    const auto fromList = [listPid](double after) {
        return [=](const Json &r) { return r.value("pid", qint64(0)) == listPid && r.value("ms", 0.0) > after; };
    };
    const auto shown = trace.waitFor("engineList", [&](const Json &r) { return fromList(0)(r) && holds(r, "/add"); }, 20000);
    ASSERT_TRUE(shown);
    ASSERT_TRUE(trace.waitFor("windowEvent", windowEvent(10, "focus")));
    const qulonglong window = (*shown)["nativeWindow"].get<qulonglong>();
    const auto dialog = clickUntil(trace, window, (*shown)["add"], "engineDialog", fromList(0));
    ASSERT_TRUE(dialog) << "the add button opened no dialog";
    const Json controls = (*dialog)["controls"];
    const QString host = QStringLiteral("http://127.0.0.1:7999");
    const QString nickname = QStringLiteral("Studio box");
    ASSERT_TRUE(typeInto(window, controls["host"], host));
    ASSERT_TRUE(typeInto(window, controls["nickname"], nickname));
    const auto typed = [&](double after) {
        return [=](const Json &r) {
            return fromList(after)(r) && r.value("host", "") == host.toStdString()
                && r.value("nickname", "") == nickname.toStdString();
        };
    };
    ASSERT_TRUE(trace.waitFor("engineDialog", typed(0)));

    const auto menu = [&](bool open, double after) {
        return [=](const Json &r) { return fromList(after)(r) && r.value("open", !open) == open; };
    };
    const auto opened = clickUntil(trace, window, controls["kind"], "dropdownMenu", menu(true, 0));
    ASSERT_TRUE(opened) << "the engine-type list did not open";
    const double pressed = StartupTrace::nowMs();
    ASSERT_TRUE(pressKeys(QStringLiteral("Escape")));
    EXPECT_TRUE(trace.waitFor("dropdownMenu", menu(false, pressed), 10000)) << "the list stayed open";
    EXPECT_FALSE(TestSupport::waitUntil([&] { return processEnded(listPid); }, 2000)) << "Esc closed the window";
    EXPECT_FALSE(trace.waitFor("hotkey", [&](const Json &r) {
        return fromList(pressed)(r) && r.value("action", "") == "HotKeyEnum.close_dialog";
    }, 500)) << "the window's Esc hot key acted";
    // The dialog is still there with what was typed: another keystroke reaches the nickname.
    const double before = StartupTrace::nowMs();
    ASSERT_TRUE(typeInto(window, controls["nickname"], nickname + QStringLiteral("2")));
    EXPECT_TRUE(trace.waitFor("engineDialog", [&](const Json &r) {
        return fromList(before)(r) && r.value("host", "") == host.toStdString()
            && r.value("nickname", "") == (nickname + QStringLiteral("2")).toStdString();
    }));

    // The next Esc is the window's close hot key, which asks the main window to close it (no main
    // window answers here).
    const double again = StartupTrace::nowMs();
    ASSERT_TRUE(pressKeys(QStringLiteral("Escape")));
    EXPECT_TRUE(trace.waitFor("hotkey", [&](const Json &r) {
        return fromList(again)(r) && r.value("action", "") == "HotKeyEnum.close_dialog";
    }, 10000)) << "the second Esc did not reach the window's close hot key";
}

namespace {

// Whether the platform's URL opener would find a browser here: one named by the environment, or
// a program it tries (xdg-open first).
bool browserInstalled()
{
    if (!qEnvironmentVariableIsEmpty("BROWSER") || !qEnvironmentVariableIsEmpty("DEFAULT_BROWSER"))
        return true;
    for (const char *program : {"xdg-open", "google-chrome", "firefox", "mozilla", "opera", "kfmclient", "gnome-open"})
        if (!QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
            return true;
    return false;
}

} // namespace

// A tool window's help link clicked with the X server's own pointer on a machine without a
// browser: the window does not swallow the click, its toast shows the address it copied.
TEST_F(HostedWindowsX11, engineListHelpLink_clickedWithoutABrowser_showsTheCopiedAddressInItsToast)
{
    if (browserInstalled())
        GTEST_SKIP() << "a browser here would take the address";
    const std::optional<QByteArray> helpBefore =
        qEnvironmentVariableIsSet("PIXVANE_HELP_URL") ? std::optional(qgetenv("PIXVANE_HELP_URL")) : std::nullopt;
    qputenv("PIXVANE_HELP_URL", "http://127.0.0.1:9/help");
    runTask(MultiWindowLauncher::launchMultiWindow(EnumWindow::AI_ENGINE_LIST), 20000);
    if (helpBefore)
        qputenv("PIXVANE_HELP_URL", *helpBefore);
    else
        qunsetenv("PIXVANE_HELP_URL");
    const qint64 listPid = host.processIdOf(10);
    ASSERT_GT(listPid, 0);
    const auto shown = trace.waitFor("engineList", [listPid](const Json &r) {
        return r.value("pid", qint64(0)) == listPid && holds(r, "/help");
    }, 20000);
    ASSERT_TRUE(shown);
    ASSERT_TRUE(trace.waitFor("windowEvent", windowEvent(10, "focus")));

    const QString url = QStringLiteral("http://127.0.0.1:9/help#add-engine");
    const double before = StartupTrace::nowMs();
    const auto toast = clickUntil(trace, (*shown)["nativeWindow"].get<qulonglong>(), (*shown)["help"], "toast",
                                  [=](const Json &r) {
                                      return r.value("pid", qint64(0)) == listPid && r.value("ms", 0.0) > before;
                                  });
    ASSERT_TRUE(toast) << "the click showed no toast";
    const QString text = QString::fromStdString((*toast)["text"].get<std::string>());
    EXPECT_TRUE(text.endsWith(url)) << text.toStdString();
}

namespace {

// A history of `count` entries in the user's prompt history file, entry `count` the newest.
void writePromptHistory(int count)
{
    PromptManager::resetForTests();
    for (int n = 1; n <= count; ++n) {
        HistoryListItem item;
        item.time = QString::number(1700000000000LL + n);
        item.promptArr = {PromptWordListItem{n, 0, QStringLiteral("word %1").arg(n), {}}};
        ASSERT_TRUE(PromptManager::instance().addHistory(item));
    }
    PromptManager::resetForTests();
}

} // namespace

// The prompt history's page input with the real pointer and keyboard: with 8 pages, the input
// opens suggesting page 4, and "6" typed replaces that number; a click on the search field (which
// takes the focus at once, before the input's own leave timer) shows page 6. Typed once more, "99"
// shows the last page.
TEST_F(HostedWindowsX11, promptHistoryPageInput_typedOver_andLeftForTheSearchField_showsTheTypedPageWithinTheCount)
{
    writePromptHistory(40);
    runTask(MultiWindowLauncher::launchMultiWindow(EnumWindow::PROMPT_WORD, Json{{"openFrom", 1}}), 20000);
    const qint64 pid = host.processIdOf(50);
    auto fromPrompt = [pid](std::function<bool(const Json &)> also) {
        return [=](const Json &r) { return r.value("pid", qint64(0)) == pid && also(r); };
    };
    const auto shown = trace.waitFor("promptWords", fromPrompt([](const Json &r) { return r.value("inited", false); }), 20000);
    ASSERT_TRUE(shown);
    const qulonglong window = (*shown)["nativeWindow"].get<qulonglong>();
    const auto history = clickUntil(trace, window, (*shown)["controls"]["historyTab"], "promptHistory", fromPrompt([](const Json &r) {
        return r.value("count", 0) == 40 && holds(r, "/controls/ellipsisAfter") && holds(r, "/controls/search");
    }));
    ASSERT_TRUE(history);
    ASSERT_EQ((*history)["page"], 0);

    // Types `keys` into the input the right ellipsis opens and leaves it for the search field;
    // answers the record of the page then shown.
    auto typeAndLeave = [&](const Json &ellipsis, const QStringList &keys, int page) {
        const double opening = StartupTrace::nowMs();
        const auto opened = clickUntil(trace, window, ellipsis, "promptHistory", fromPrompt([opening](const Json &r) {
            return r.value("ms", 0.0) > opening && r.value("inputOpen", false);
        }));
        if (!opened)
            return std::optional<Json>();
        for (const QString &key : keys) {
            if (!pressKeys(key))
                return std::optional<Json>();
        }
        const double before = StartupTrace::nowMs();
        if (!clickIn(window, (*history)["controls"]["search"]))
            return std::optional<Json>();
        return trace.waitFor("promptHistory", fromPrompt([before, page](const Json &r) {
            return r.value("ms", 0.0) > before && !r.value("inputOpen", true) && r.value("page", -1) == page;
        }), 10000);
    };
    const auto sixth = typeAndLeave((*history)["controls"]["ellipsisAfter"], {QStringLiteral("6")}, 5);
    ASSERT_TRUE(sixth) << "\"6\" typed over the suggested page, and page 6 did not show";
    ASSERT_TRUE(holds(*sixth, "/controls/ellipsisBefore"));
    const auto last = typeAndLeave((*sixth)["controls"]["ellipsisBefore"], {QStringLiteral("9"), QStringLiteral("9")}, 7);
    EXPECT_TRUE(last) << "\"99\" typed, and page 8 did not show";
}

namespace {

// A record of the hot key window editing row `row`, its recorder holding the keyboard.
std::function<bool(const Json &)> recording(int row)
{
    return [row](const Json &r) { return r.value("selected", -1) == row && r["rows"][row].value("recording", false); };
}

} // namespace

// A key recorded with the real keyboard on a row that had none and was switched off (the first row,
// in view however small the window): the row is switched on, and no longer asks for keys.
TEST_F(HostedWindowsX11, hotkeyWindow_aRowGivenAKey_isSwitchedOn_andStopsAskingForKeys)
{
    runTask(MultiWindowLauncher::launchMultiWindow(EnumWindow::HOTKEY), 20000);
    const qint64 pid = host.processIdOf(70);
    auto fromHotkeys = [pid](double after, std::function<bool(const Json &)> also) {
        return [=](const Json &r) { return r.value("pid", qint64(0)) == pid && r.value("ms", 0.0) > after && also(r); };
    };
    const auto opened = trace.waitFor("hotkeyWindow", fromHotkeys(0, [](const Json &r) { return r["rows"].size() == 14; }), 20000);
    ASSERT_TRUE(opened);
    const qulonglong window = (*opened)["nativeWindow"].get<qulonglong>();
    const int row = rowNamed((*opened)["rows"], HotKeyEnum::focus_pixvane);
    ASSERT_GE(row, 0);
    ASSERT_FALSE((*opened)["rows"][row].value("enable", true));

    ASSERT_TRUE(clickUntil(trace, window, (*opened)["rows"][row]["centre"], "hotkeyWindow", fromHotkeys(0, recording(row))));
    const double before = StartupTrace::nowMs();
    ASSERT_TRUE(pressKeys(QStringLiteral("ctrl+g")));
    // Taken: the copy changed (Save is offered).
    auto taken = [row](const Json &r) { return r["rows"][row].value("text", "") == "Ctrl+G" && r.value("saveActive", false); };
    const auto recorded = trace.waitFor("hotkeyWindow", fromHotkeys(before, taken));
    ASSERT_TRUE(recorded);
    EXPECT_TRUE((*recorded)["rows"][row].value("enable", false));
    EXPECT_TRUE(trace.waitFor("hotkeyWindow", fromHotkeys(before, [&](const Json &r) {
        return taken(r) && r["rows"][row].value("hint", "?").empty();
    }), 5000)) << "the row still asks for keys";
}

namespace {

// The user's set with `rows` system-wide, on control+alt and their keys, switched on.
bool writeSystemWide(const std::vector<std::pair<HotKeyEnum, const char *>> &rows)
{
    HotkeyListEntity set = HotkeyConfiguration::getDefault();
    for (HotkeyItemEntity &item : set.list) {
        for (const auto &[action, key] : rows) {
            if (item.name == HotKeyEnumExtension::actionName(action))
                item = HotkeyItemEntity::newHotkey({QStringLiteral("control"), QStringLiteral("alt")}, item.name, true, false,
                                                   QString::fromLatin1(key));
        }
    }
    const QString usr = AppPaths::applicationSupportDir() + QStringLiteral("/Usr");
    QDir().mkpath(usr);
    return JsonFile::writeAtomic(usr + QStringLiteral("/hotkey_cfg2.json"), QByteArray::fromStdString(set.toJson().dump()));
}

// Another X client holding global hot keys (its grabs make every later one's fail with BadAccess).
struct OtherProgram : QProcess {
    OtherProgram(const TraceFile &trace, const QStringList &combinations)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PIXVANE_TRACE_FILE"), trace.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        setProcessEnvironment(environment);
        start(QStringLiteral(HOTKEY_PROBE), combinations);
        waitForStarted();
    }
    ~OtherProgram() override
    {
        kill();
        waitForFinished();
    }
};

} // namespace

// The focus row's Ctrl+Alt+K is another program's: the hot key window, opened from the settings
// screen, marks that row as it opens and leaves the prompt generator's Ctrl+Alt+Z alone, which the
// main window holds itself. The in-app Ctrl+Q of text to picture, which the other program grabs
// too, is marked as well: its keys never reach the window. A free combination recorded on a
// marked row takes its mark away.
TEST(WindowProcessesX11, hotkeyWindow_marksTheRowWhoseCombinationAnotherProgramHolds)
{
    if (!x11Usable())
        GTEST_SKIP() << "needs an X server and xdotool";
    ASSERT_TRUE(windowManagerServes()) << noWindowManager;
    ASSERT_TRUE(writeSystemWide({{HotKeyEnum::focus_pixvane, "keyK"}, {HotKeyEnum::prompt_generator, "keyZ"}}));
    TraceFile otherTrace;
    OtherProgram other(otherTrace, {QStringLiteral("other=control+alt+keyK"), QStringLiteral("otherInApp=control+keyQ")});
    for (const char *identifier : {"other", "otherInApp"}) {
        ASSERT_TRUE(otherTrace.waitFor("hotkeyGrab", [identifier](const Json &r) {
            return r.value("identifier", "") == identifier && r.value("hold", "") == "held";
        }, 15000)) << identifier;
    }

    BackendForStart peers;
    BackendForStart::storeToken(BackendDouble::demoUser().token);
    LoggedMainWindow main(peers);
    const qint64 mainPid = main.pid();
    const TraceFile &trace = main.trace;
    auto mainGrab = [&](const char *combination, const char *hold) {
        return trace.waitFor("hotkeyGrab", [=](const Json &r) {
            return r.value("pid", qint64(0)) == mainPid && r.value("combination", "") == combination && r.value("hold", "") == hold;
        }, 20000);
    };
    ASSERT_TRUE(mainGrab("Ctrl+Alt+K", "taken"));
    ASSERT_TRUE(mainGrab("Ctrl+Alt+Z", "held"));
    ASSERT_TRUE(trace.waitFor("windowEvent", windowEvent(0, "focus"), 30000));
    const auto settings = openSettingsPage(trace, mainPid);
    ASSERT_TRUE(settings);
    ASSERT_TRUE(tapIn((*settings)["nativeWindow"].get<qulonglong>(), (*settings)["controls"]["row:hotkey"]));

    auto fromTool = [mainPid](double after, std::function<bool(const Json &)> also) {
        return [=](const Json &r) { return r.value("pid", qint64(0)) != mainPid && r.value("ms", 0.0) > after && also(r); };
    };
    const auto listed = trace.waitFor("hotkeyWindow", fromTool(0, [](const Json &r) { return r["rows"].size() == 14; }), 30000);
    ASSERT_TRUE(listed);
    const int focus = rowNamed((*listed)["rows"], HotKeyEnum::focus_pixvane);
    const int prompt = rowNamed((*listed)["rows"], HotKeyEnum::prompt_generator);
    const int text2pic = rowNamed((*listed)["rows"], HotKeyEnum::text2pic);
    ASSERT_GE(focus, 0);
    ASSERT_GE(prompt, 0);
    ASSERT_GE(text2pic, 0);
    const auto marked = trace.waitFor("hotkeyWindow", fromTool(0, [focus, text2pic](const Json &r) {
        return r["rows"][focus].value("taken", false) && r["rows"][text2pic].value("taken", false);
    }), 20000);
    ASSERT_TRUE(marked) << "the rows of the combinations another program holds are not marked";
    EXPECT_EQ((*marked)["taken"], Json::array({focus, text2pic}));
    EXPECT_EQ((*marked)["rows"][focus]["hint"], "已被其他程序占用");
    EXPECT_EQ((*marked)["rows"][text2pic]["hint"], "已被其他程序占用");
    EXPECT_FALSE((*marked)["rows"][prompt].value("taken", true));
    EXPECT_EQ((*marked)["rows"][prompt]["hint"], "");

    const qulonglong tool = (*marked)["nativeWindow"].get<qulonglong>();
    ASSERT_TRUE(clickUntil(trace, tool, (*marked)["rows"][focus]["centre"], "hotkeyWindow", fromTool(0, recording(focus))));
    const double before = StartupTrace::nowMs();
    ASSERT_TRUE(pressKeys(QStringLiteral("ctrl+alt+p")));
    EXPECT_TRUE(trace.waitFor("hotkeyWindow", fromTool(before, [focus, text2pic](const Json &r) {
        return r["rows"][focus].value("text", "") == "Ctrl+Alt+P" && r["taken"] == Json::array({text2pic});
    }))) << "a free combination kept the mark";
}

namespace {

// The newest record of where window `windowId`'s close icon lies, from the process `pid`.
std::optional<Json> closeIconOf(const TraceFile &trace, int windowId, qint64 pid)
{
    std::optional<Json> newest;
    for (const Json &record : trace.records()) {
        if (record.value("event", "") == "titleBar" && record.value("windowId", -1) == windowId
            && record.value("pid", qint64(0)) == pid && holds(record, "/close"))
            newest = record;
    }
    return newest;
}

} // namespace

// Each tool window's close icon clicked with the X server's pointer, at every display scale from
// 100 % to 250 %: the window closes, and the advanced settings window, which saves only there,
// saves as it closes. The resize band along the border must not take the click.
TEST_F(HostedWindowsX11, closeIconClicked_closesEveryToolWindow_atEveryDisplayScale)
{
    HttpDoubleServer sdServer;
    SdWebuiDouble sd(sdServer);
    ASSERT_TRUE(sdServer.listen());
    const QString engineFile = AppPaths::applicationSupportDir() + QStringLiteral("/Usr/stable_diffusion_4711.json");
    const std::pair<EnumWindow, Json> windows[] = {
        {EnumWindow::AI_ENGINE_LIST, nullptr},
        {EnumWindow::AI_SD_ADVANCE, Json{{"currentOperate", "text_to_pic"}}},
        {EnumWindow::PS_SETTING, nullptr},
        {EnumWindow::ART_MERGE, nullptr},
        {EnumWindow::PROMPT_WORD, nullptr},
        {EnumWindow::CROP_IMG, nullptr},
        {EnumWindow::HOTKEY, nullptr},
        {EnumWindow::TEST, nullptr},
    };
    for (const char *scale : {"1", "1.25", "1.5", "1.75", "2", "2.5"}) {
        scaleHostedWindows(host, *display, scale);
        for (const auto &[kind, arguments] : windows) {
            SCOPED_TRACE(std::string(kind.name) + " at " + scale);
            // Settings not yet saved for the operation: the save adds them.
            writeWebServiceEngine(sdServer, engineFile);
            const double before = StartupTrace::nowMs();
            runTask(MultiWindowLauncher::launchMultiWindow(kind, arguments), 20000);
            const qint64 pid = host.processIdOf(kind.id);
            ASSERT_GT(pid, 0);
            ASSERT_TRUE(trace.waitFor("windowEvent", windowEvent(kind.id, "focus", before), 20000));
            ASSERT_TRUE(trace.waitFor("titleBar", [&](const Json &r) {
                return r.value("pid", qint64(0)) == pid && holds(r, "/close");
            }, 20000));
            // One click, as a user gives: the window closes.
            const std::optional<Json> bar = closeIconOf(trace, kind.id, pid);
            ASSERT_TRUE(bar);
            ASSERT_TRUE(clickIn((*bar)["nativeWindow"].get<qulonglong>(),
                                devicePoint((*bar)["close"], (*bar)["pixelRatio"].get<double>())));
            const bool closed = TestSupport::waitUntil([&] { return processEnded(pid); }, 20000);
            EXPECT_TRUE(closed) << "the click did not close the window";
            if (!closed) {
                runTask(WindowController::fromWindowId(kind.id)->close());
                ASSERT_TRUE(TestSupport::waitUntil([&] { return processEnded(pid); }, 15000));
            }
            ASSERT_TRUE(TestSupport::waitUntil([&] { return !host.openWindowIds().contains(kind.id); }, 15000));
            if (kind == EnumWindow::AI_SD_ADVANCE && closed) {
                EXPECT_TRUE(holds(JsonFile::read(engineFile).value, "/advanceds/text_to_pic")) << "not saved";
            }
        }
    }
}

// The settings page on a display of two pixels per logical pixel: its foot logo has the pixels
// it is drawn over, not half of them drawn enlarged.
TEST(WindowProcessesX11, settingsPageAtScale2_drawsItsFootLogoFromTwiceTheLogicalPixels)
{
    if (!x11Usable())
        GTEST_SKIP() << "needs an X server and xdotool";
    ASSERT_TRUE(windowManagerServes()) << noWindowManager;
    BackendForStart peers;
    BackendForStart::storeToken(BackendDouble::demoUser().token);
    const QByteArray scaleBefore = qgetenv("QT_SCALE_FACTOR");
    qputenv("QT_SCALE_FACTOR", "2");
    LoggedMainWindow main(peers);
    if (scaleBefore.isNull())
        qunsetenv("QT_SCALE_FACTOR");
    else
        qputenv("QT_SCALE_FACTOR", scaleBefore);
    ASSERT_TRUE(main.trace.waitFor("windowEvent", windowEvent(0, "focus"), 30000));
    const auto shown = openSettingsPage(main.trace, main.pid(), 2);
    ASSERT_TRUE(shown);
    const Json logo = (*shown)["footLogo"];
    ASSERT_GT(logo["shown"][0].get<double>(), 0);
    for (int side = 0; side < 2; ++side) {
        EXPECT_NEAR(logo["pixels"][side].get<double>(), 2 * logo["shown"][side].get<double>(), 1)
            << "side " << side << " of " << logo.dump();
    }
}
