// Focus and moves between window processes need a real X server with a window manager.
#include "fleet/enum_window.h"
#include "fleet/fleet_endpoint.h"
#include "fleet/fleet_host.h"
#include "fleet/multi_window_launcher.h"
#include "fleet/window_controller.h"
#include "fleet/window_fleet.h"
#include "core/app_paths.h"
#include "core/json_file.h"
#include "hotkey/hot_key_enum_extension.h"
#include "hotkey/hotkey_configuration.h"
#include "support/test_support.h"
#include "backend_for_start.h"
#include "http_double_server.h"
#include "sd_webui_double.h"
#include "trace_file.h"

#include "platform/startup_trace.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

using TestSupport::runTask;

namespace {

std::function<bool(const Json &)> windowEvent(int windowId, const char *name, double after = 0)
{
    return [=](const Json &r) {
        return r.value("windowId", -1) == windowId && r.value("name", "") == name && r.value("ms", 0.0) > after;
    };
}

// Clicks, with the real pointer of the X server, at a point of a window.
bool clickIn(qulonglong window, const Json &point)
{
    const QString id = QString::number(window);
    const QStringList args{QStringLiteral("windowactivate"), QStringLiteral("--sync"), id,
                           QStringLiteral("mousemove"),      QStringLiteral("--window"), id,
                           QString::number(point[0].get<int>()), QString::number(point[1].get<int>()),
                           QStringLiteral("click"),          QStringLiteral("1")};
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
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

// Opens the main window's settings page, which holds the languages and the tool windows, once the
// frame shows its pages; answers the page's trace record.
std::optional<Json> openSettingsPage(const TraceFile &trace, qint64 mainPid)
{
    const auto framed = trace.waitFor("mainFrame", [mainPid](const Json &r) {
        return r.value("pid", qint64(0)) == mainPid && r.value("inited", false) && r.value("hasConnCfg", false);
    }, 20000);
    if (!framed)
        return std::nullopt;
    return clickUntil(trace, (*framed)["nativeWindow"].get<qulonglong>(), (*framed)["controls"]["nav1"], "mainPage",
                      [mainPid](const Json &r) { return r.value("pid", qint64(0)) == mainPid; });
}

// What xdotool printed, trimmed; empty when it failed.
QString xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(5000) || process.exitCode() != 0)
        return {};
    return QString::fromLatin1(process.readAllStandardOutput()).trimmed();
}

// Whether a window manager serves the display, waiting up to `timeoutMs` for one that is still
// starting: runners start it beside the tests (scripts/test does), and on a busy machine it can come
// up after a test's first window. It announces itself early in its start, but a window mapped before
// it serves requests may never be managed: never focused, never painted. A desktop switch is served
// only then, so the tests begin once one has been carried out (and undone).
bool windowManagerServes(int timeoutMs = 10000)
{
    auto switchTo = [timeoutMs](const QString &desktop) {
        return TestSupport::waitUntil(
            [&] {
                xdotool({QStringLiteral("set_desktop"), desktop});
                if (xdotool({QStringLiteral("get_desktop")}) == desktop)
                    return true;
                // Each try is two new X clients: a display flooded with them turns away the
                // window manager's own connection.
                QThread::msleep(100);
                return false;
            },
            timeoutMs);
    };
    return switchTo(QStringLiteral("1")) && switchTo(QStringLiteral("0"));
}

const char *const noWindowManager = "no window manager serves the display";

// This process as the window host of tool-window processes that trace what they do.
struct HostedWindowsX11 : testing::Test {
    TraceFile trace;
    FleetHost host;

    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs an X server";
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "needs xdotool";
        ASSERT_TRUE(windowManagerServes()) << noWindowManager;
        trace.useForChildren();
        qputenv("QT_QPA_PLATFORM", "xcb");
        host.setProgram(QStringLiteral(PIXVANE_EXECUTABLE));
        ASSERT_TRUE(host.listen());
        auto endpoint = FleetEndpoint::create(0);
        endpoint->setTransport(host.localTransport());
        WindowFleet::setEndpoint(endpoint);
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
    QProcess mainWindow;
    ASSERT_TRUE(startLoggedIn(mainWindow, trace, peers));
    const qint64 mainPid = mainWindow.processId();
    auto fromMain = [mainPid](const char *lang) {
        return [mainPid, lang](const Json &r) { return r.value("pid", qint64(0)) == mainPid && r.value("lang", "") == lang; };
    };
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

    ASSERT_TRUE(clickIn(window, controls["window:PROMPT_WORD"]));
    const auto opened = trace.waitFor("texts", [mainPid](const Json &r) {
        return r.value("pid", qint64(0)) != mainPid && r.value("windowId", 0) == 50;
    }, 20000);
    ASSERT_TRUE(opened);
    const auto focused = trace.waitFor("windowEvent", windowEvent(50, "focus"));
    ASSERT_TRUE(focused);
    const auto masked = trace.waitFor("mainFrame", frame(true, 0));
    ASSERT_TRUE(masked);
    // Beside the main window, so that the clicks below land on the main window.
    const QString toolWindow = xdotool({QStringLiteral("getactivewindow")});
    ASSERT_FALSE(toolWindow.isEmpty());
    xdotool({QStringLiteral("windowmove"), QStringLiteral("--sync"), toolWindow, QStringLiteral("1240"), QStringLiteral("0")});

    // The language under the mask is not chosen; the tool window is called to the front.
    const double beforeClick = (*masked)["ms"].get<double>();
    ASSERT_TRUE(clickIn(window, controls["lang:en_US"]));
    EXPECT_TRUE(trace.waitFor("windowCall", [&](const Json &r) {
        return r.value("pid", qint64(0)) == (*opened)["pid"].get<qint64>() && r.value("method", "") == "sub_window_focus"
            && r.value("ms", 0.0) > beforeClick;
    }));
    EXPECT_FALSE(trace.waitFor("mainPage", fromMain("en_US"), 1500));

    // The tool window ends; the main window's next focus change takes the mask away.
    const double beforeClose = StartupTrace::nowMs();
    ASSERT_EQ(::kill(pid_t((*opened)["pid"].get<qint64>()), SIGTERM), 0);
    const auto cleared = clickUntil(trace, window, controls["lang:zh_HK"], "mainFrame", frame(false, beforeClose));
    ASSERT_TRUE(cleared);
    ASSERT_TRUE(clickUntil(trace, window, controls["lang:en_US"], "mainPage", fromMain("en_US")));

    mainWindow.kill();
    mainWindow.waitForFinished();
}

namespace {

// Brings a window forward with the X server's own activation, as a click on its frame would.
bool activate(qulonglong window)
{
    return QProcess::execute(QStringLiteral("xdotool"),
                             {QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window)})
        == 0;
}

} // namespace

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
    QProcess mainWindow;
    ASSERT_TRUE(startLoggedIn(mainWindow, trace, peers));
    const qint64 mainPid = mainWindow.processId();
    auto mainEngine = [mainPid](const char *reason, const char *id, double after) {
        return [=](const Json &r) {
            return r.value("pid", qint64(0)) == mainPid && r.value("reason", "") == reason && r.value("id", "") == id
                && r.value("ms", 0.0) > after;
        };
    };
    EXPECT_TRUE(trace.waitFor("mainEngine", mainEngine("start", "-9", 0), 20000));
    const auto shown = openSettingsPage(trace, mainPid);
    ASSERT_TRUE(shown);
    const qulonglong mainNative = (*shown)["nativeWindow"].get<qulonglong>();

    ASSERT_TRUE(clickIn(mainNative, (*shown)["controls"]["window:AI_ENGINE_LIST"]));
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

    mainWindow.kill();
    mainWindow.waitForFinished();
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

// The user's hot key set with the prompt generator system-wide on `modifiers`+`key`.
bool writeHotkeys(const QStringList &modifiers, const char *key)
{
    HotkeyListEntity set = HotkeyConfiguration::getDefault();
    for (HotkeyItemEntity &item : set.list) {
        if (item.name == HotKeyEnumExtension::actionName(HotKeyEnum::prompt_generator))
            item = HotkeyItemEntity::newHotkey(modifiers, item.name, true, false, QString::fromLatin1(key));
    }
    const QString usr = AppPaths::applicationSupportDir() + QStringLiteral("/Usr");
    QDir().mkpath(usr);
    return JsonFile::writeAtomic(usr + QStringLiteral("/hotkey_cfg2.json"), QByteArray::fromStdString(set.toJson().dump()));
}

} // namespace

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
    QProcess mainWindow;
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

    mainWindow.kill();
    mainWindow.waitForFinished();
}
