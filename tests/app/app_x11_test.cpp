// Focus and moves between window processes need a real X server with a window manager.
#include "fleet/enum_window.h"
#include "fleet/fleet_endpoint.h"
#include "fleet/fleet_host.h"
#include "fleet/multi_window_launcher.h"
#include "fleet/window_controller.h"
#include "fleet/window_fleet.h"
#include "core/app_paths.h"
#include "core/json_file.h"
#include "support/test_support.h"
#include "backend_for_start.h"
#include "trace_file.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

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

} // namespace

TEST(WindowProcessesX11, focusMovesBetweenToolWindows_andTheHostMovesThem)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server";
    TraceFile trace;
    trace.useForChildren();
    qputenv("QT_QPA_PLATFORM", "xcb");
    FleetHost host;
    host.setProgram(QStringLiteral(PIXVANE_EXECUTABLE));
    ASSERT_TRUE(host.listen());
    auto endpoint = FleetEndpoint::create(0);
    endpoint->setTransport(host.localTransport());
    WindowFleet::setEndpoint(endpoint);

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
    WindowFleet::setEndpoint(nullptr);
}

TEST(WindowProcessesX11, languageChosenInTheMainWindow_reachesTheOpenToolWindow_andBothShowIt)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server";
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs xdotool";
    TraceFile trace;
    // Logged in, so that the splash goes on to the main page.
    BackendForStart peers;
    BackendForStart::storeToken(BackendDouble::demoUser().token);
    QProcess mainWindow;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PIXVANE_TRACE_FILE"), trace.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    for (const auto &[name, value] : peers.settings())
        environment.insert(name, value);
    mainWindow.setProcessEnvironment(environment);
    mainWindow.start(QStringLiteral(PIXVANE_EXECUTABLE), {});
    ASSERT_TRUE(mainWindow.waitForStarted());
    const qint64 mainPid = mainWindow.processId();
    auto fromMain = [mainPid](const char *lang) {
        return [mainPid, lang](const Json &r) { return r.value("pid", qint64(0)) == mainPid && r.value("lang", "") == lang; };
    };
    const auto shown = trace.waitFor("mainPage", fromMain("zh_CN"), 20000);
    ASSERT_TRUE(shown);
    EXPECT_EQ((*shown)["title"], "切换语言");
    const qulonglong window = (*shown)["nativeWindow"].get<qulonglong>();
    const Json controls = (*shown)["controls"];

    // The prompt words window, opened from the main window, starts in the stored language.
    ASSERT_TRUE(clickIn(window, controls["window:PROMPT_WORD"]));
    auto toolWindowIn = [mainPid](const char *lang) {
        return [mainPid, lang](const Json &r) {
            return r.value("pid", qint64(0)) != mainPid && r.value("windowId", 0) == 50 && r.value("lang", "") == lang;
        };
    };
    const auto opened = trace.waitFor("texts", toolWindowIn("zh_CN"), 20000);
    ASSERT_TRUE(opened);
    EXPECT_EQ((*opened)["title"], "提示词库 (50)");

    // The new window takes the focus once it is mapped; only then is the main window safe to click.
    EXPECT_TRUE(trace.waitFor("windowEvent", windowEvent(50, "focus")));
    const auto mainInEnglish = clickUntil(trace, window, controls["lang:en_US"], "mainPage", fromMain("en_US"));
    ASSERT_TRUE(mainInEnglish);
    EXPECT_EQ((*mainInEnglish)["title"], "Language");
    const auto toolInEnglish = trace.waitFor("texts", toolWindowIn("en_US"));
    ASSERT_TRUE(toolInEnglish);
    EXPECT_EQ((*toolInEnglish)["title"], "Prompt words (50)");
    EXPECT_TRUE(trace.waitFor("windowCall", [](const Json &r) {
        return r.value("method", "") == "change_lang" && r["arguments"] == Json{{"windowId", 50}, {"lang", "en_US"}};
    }));

    ASSERT_TRUE(clickUntil(trace, window, controls["lang:zh_HK"], "mainPage", fromMain("zh_HK")));
    const auto toolInTraditional = trace.waitFor("texts", toolWindowIn("zh_HK"));
    ASSERT_TRUE(toolInTraditional);
    EXPECT_EQ((*toolInTraditional)["title"], "提示詞庫 (50)");
    // The main window stored the choice for the windows that open later.
    EXPECT_EQ(JsonFile::read(AppPaths::preferencesFile()).value.value("lang", ""), "zh_HK");

    mainWindow.kill();
    mainWindow.waitForFinished();
}
