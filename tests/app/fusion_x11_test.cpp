// The art fusion window as a designer reaches it, on the X server: the real main window, with the
// plug-in simulator running our script library as Photoshop, exports the selection and opens the
// window on it; a fusion runs on the demo's engines and its result lands in the document.
#include "core/app_paths.h"
#include "core/json.h"
#include "core/json_file.h"
#include "engine/ai_engine_manager.h"
#include "fleet/enum_window.h"
#include "fleet/fleet_host.h"
#include "fleet/multi_window_launcher.h"
#include "fleet/window_controller.h"
#include "fleet/window_fleet.h"
#include "model/ai_params_entity.h"
#include "model/export_folder.h"
#include "model/image_list_item.h"
#include "platform/startup_trace.h"
#include "support/gentle_process.h"
#include "support/test_support.h"
#include "demo_peers.h"
#include "generate_click.h"
#include "trace_file.h"
#include "platform/fake_display_info.h"
#include "x11_drive.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Road {
    const char *name;
    bool cloud;
};

void PrintTo(const Road &road, std::ostream *out)
{
    *out << road.name;
}

// The program, ended with the test however the test ends.
using Program = GentleProcess;

// A record that the process `pid` wrote (or any but it, with `other`) after `after`, and that
// `also` accepts.
std::function<bool(const Json &)> fromProcess(qint64 pid, bool other, double after, std::function<bool(const Json &)> also = {})
{
    return [=](const Json &r) {
        return (r.value("pid", qint64(0)) == pid) != other && r.value("ms", 0.0) > after && (!also || also(r));
    };
}

// The real program on the demo's peers, driven as a designer drives it up to its art fusion window.
class FusionRoadX11 : public testing::Test {
protected:
    DemoPeers peers;
    TraceFile trace;
    Program program;
    qint64 mainPid = 0;
    qulonglong mainNative = 0;
    // The fusion window's first record with its style strip.
    std::optional<Json> opened;
    qint64 fusionPid = 0;
    qulonglong fusionNative = 0;

    std::function<bool(const Json &)> mainRecord(double after, std::function<bool(const Json &)> also = {}) const
    {
        return fromProcess(mainPid, false, after, std::move(also));
    }
    std::function<bool(const Json &)> fusion(double after, std::function<bool(const Json &)> also) const
    {
        return fromProcess(fusionPid, false, after, [also](const Json &r) { return r.value("event", "") == "artMergeWindow" && also(r); });
    }

    // The main panel's art fusion, chosen with its hot key: generate exports the selection and opens
    // the art fusion window on it with the backend's style strip.
    void openFromTheMainPanel(bool cloud)
    {
        if (!x11Usable())
            GTEST_SKIP() << "needs an X server and xdotool";
        ASSERT_TRUE(windowManagerServes()) << noWindowManager;
        ASSERT_TRUE(peers.seed(cloud));
        ASSERT_TRUE(peers.start(program, trace));
        mainPid = program.processId();

        ASSERT_TRUE(trace.waitFor("windowEvent", mainRecord(0, [](const Json &r) { return r.value("name", "") == "focus"; }), 30000));
        const auto panel = trace.waitFor("panelPrompt", mainRecord(0, [](const Json &r) { return holds(r, "/generate"); }), 30000);
        ASSERT_TRUE(panel);
        mainNative = (*panel)["nativeWindow"].get<qulonglong>();

        // The hot key acts in the main window once the window has the keyboard.
        std::optional<Json> chosen;
        for (int attempt = 0; attempt < 3 && !chosen; ++attempt) {
            const double before = StartupTrace::nowMs();
            ASSERT_TRUE(activate(mainNative));
            ASSERT_TRUE(pressKeys(QStringLiteral("ctrl+d")));
            chosen = trace.waitFor("panelPrompt", mainRecord(before, [](const Json &r) { return r.value("operate", "") == "art_fusion"; }), 5000);
        }
        ASSERT_TRUE(chosen) << "the hot key did not choose the art fusion";
        // The panel tests its engine when it first shows, and again each time its window gains the
        // focus; generate waits for the connection, as a user does.
        chosen = trace.waitFor("panelPrompt", mainRecord(0, [](const Json &r) {
            return r.value("operate", "") == "art_fusion" && r.value("connected", false);
        }), 30000);
        ASSERT_TRUE(chosen) << "the panel's engine did not connect";

        // Generate. While the panel still checks Photoshop it says so and does nothing, a click that
        // came while the page was still fading in may reach nothing, and one that met a new test of
        // the engine is refused: pressed again then, the last once the engine is connected again.
        // Once the panel is busy, the export opens the art fusion window.
        double refusedAt = 0;
        for (int attempt = 0; attempt < 5 && !opened; ++attempt) {
            ASSERT_TRUE(mainPanelConnected(trace, mainPid, refusedAt)) << "the panel's engine did not connect";
            const double before = StartupTrace::nowMs();
            ASSERT_TRUE(clickIn(mainNative, (*chosen)["generate"]));
            bool checking = false;
            bool busy = false;
            std::optional<Json> refused;
            auto answered = [&] {
                for (const Json &r : trace.records()) {
                    const std::string event = r.value("event", "");
                    if (event == "artMergeWindow" && r.value("pid", qint64(0)) != mainPid && r.value("ms", 0.0) > before
                        && r.value("inited", false) && r.value("styles", 0) > 0 && !r.value("style", "").empty())
                        opened = r;
                    checking = checking || (event == "toast" && mainRecord(before)(r) && r.value("text", "") == "Photoshop检测中");
                    busy = busy || (event == "panelPrompt" && mainRecord(before)(r) && r.value("busy", false));
                }
                refused = engineRefusal(trace, mainPid, before);
                return opened || checking || refused;
            };
            TestSupport::waitUntil([&] { return answered() || busy; }, 5000);
            if (busy)
                TestSupport::waitUntil(answered, 60000);
            else if (refused)
                refusedAt = (*refused)["ms"].get<double>();
            else if (checking)
                TestSupport::waitUntil([] { return false; }, 1000);
        }
        ASSERT_TRUE(opened) << "the art fusion window did not open with the style strip";
        fusionPid = (*opened)["pid"].get<qint64>();
        fusionNative = (*opened)["nativeWindow"].get<qulonglong>();
    }

    // Clicks the fusion window's generate until a fusion runs (a window still being mapped may not
    // take the first click); `before` is the time before the first click.
    void generate(double &before)
    {
        before = StartupTrace::nowMs();
        bool started = false;
        for (int attempt = 0; attempt < 3 && !started; ++attempt) {
            ASSERT_TRUE(clickIn(fusionNative, (*opened)["controls"]["generate"]));
            started = trace.waitFor("artMergeWindow", fusion(before, [](const Json &r) {
                return r.value("generating", false) || r.value("history", 0) > 0;
            }), 10000).has_value();
        }
        ASSERT_TRUE(started) << "the fusion did not start";
    }
};

class ArtFusionX11 : public FusionRoadX11, public testing::WithParamInterface<Road> {};

} // namespace

// The main panel's art fusion, chosen with its hot key: generate exports the selection and opens
// the art fusion window on it with the backend's style strip, its first style's picture from the
// CDN. There a fusion on the road's engine writes the result at the export's AI size and one
// history item; the result inserted lands as one new layer over the selection, and the window gets
// out of the way.
TEST_P(ArtFusionX11, theMainPanelOpensItOnAnExport_andItsResultLandsOverTheSelection)
{
    ASSERT_NO_FATAL_FAILURE(openFromTheMainPanel(GetParam().cloud));
    if (IsSkipped())
        return;
    EXPECT_TRUE(QString::fromStdString((*opened)["style"].get<std::string>()).startsWith(peers.cdn.url(QStringLiteral("mix_style/"))))
        << (*opened)["style"];

    const int layersBefore = int(peers.photoshop->snapshot().documents().front()->layers().size());
    double beforeGenerate = 0;
    ASSERT_NO_FATAL_FAILURE(generate(beforeGenerate));
    const auto done = trace.waitFor("artMergeWindow", fusion(beforeGenerate, [](const Json &r) {
        return !r.value("generating", true) && r.value("result", "") == "result" && r.value("history", 0) == 1;
    }), 120000);
    ASSERT_TRUE(done) << "no result came";

    // The result at the export's AI size, beside its export.
    const QString folder = QString::fromStdString((*done)["folder"].get<std::string>());
    const Json config = JsonFile::read(folder + QStringLiteral("config.json")).value;
    ASSERT_TRUE(config.contains("size_ai")) << config.dump();
    const QSize aiSize(int(std::lround(config["size_ai"][0].get<double>())), int(std::lround(config["size_ai"][1].get<double>())));
    EXPECT_EQ(QImageReader(folder + QStringLiteral("ai.png")).size(), aiSize);
    const QList<Json> sdRuns = peers.sd.bodies(QStringLiteral("/sdapi/v1/txt2img"));
    if (GetParam().cloud) {
        EXPECT_TRUE(sdRuns.isEmpty());
        EXPECT_EQ(peers.machine.handOvers().size(), 1);
    } else {
        ASSERT_EQ(sdRuns.size(), 1);
        // The export widened for the engine, in whole pixels; the style and structure units of ControlNet.
        ASSERT_TRUE(config.contains("size_expend")) << config.dump();
        EXPECT_EQ(sdRuns[0]["width"], Json(std::lround(config["size_expend"][0].get<double>())));
        EXPECT_EQ(sdRuns[0]["height"], Json(std::lround(config["size_expend"][1].get<double>())));
        EXPECT_EQ(sdRuns[0]["alwayson_scripts"]["controlnet"]["args"].size(), 2u);
        EXPECT_TRUE(peers.machine.handOvers().isEmpty());
    }
    const Json history = JsonFile::read(AppPaths::applicationSupportDir() + QStringLiteral("/Usr/mix_history.json")).value;
    EXPECT_EQ(history.value("list", Json::array()).size(), 1u);

    // The pointer over the result shows the insert button at its centre, which a click then takes.
    const double beforeInsert = StartupTrace::nowMs();
    ASSERT_TRUE(hoverIn(fusionNative, (*done)["controls"]["resultLayer"]));
    ASSERT_TRUE(trace.waitFor("artMergeWindow", fusion(beforeInsert, [](const Json &r) { return r.value("resultHovered", false); }),
                              20000));
    ASSERT_TRUE(clickIn(fusionNative, (*done)["controls"]["resultLayer"]));
    auto layers = [&] { return peers.photoshop->snapshot().documents().front()->layers(); };
    // A copy of the document is taken now and then, not at every turn of the loop.
    QElapsedTimer sinceLook;
    sinceLook.start();
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        if (sinceLook.elapsed() < 250)
            return false;
        sinceLook.restart();
        return int(layers().size()) > layersBefore;
    }, 60000)) << "no layer was added";
    EXPECT_TRUE(trace.waitFor("windowEvent", fromProcess(fusionPid, false, beforeInsert, [](const Json &r) {
        return r.value("name", "") == "minimize";
    }), 20000)) << "the window was not minimised";
    EXPECT_TRUE(TestSupport::waitUntil([&] { return windowHidden(fusionNative); }, 20000));
    const std::vector<SimLayer> after = layers();
    EXPECT_EQ(int(after.size()), layersBefore + 1);
    // Over the selection, a pixel of rounding aside.
    const QRect bounds = after.front().pixels.contentBounds();
    EXPECT_LE(std::abs(bounds.left() - DemoPeers::selection.left()), 1);
    EXPECT_LE(std::abs(bounds.top() - DemoPeers::selection.top()), 1);
    EXPECT_LE(std::abs(bounds.right() - DemoPeers::selection.right()), 1);
    EXPECT_LE(std::abs(bounds.bottom() - DemoPeers::selection.bottom()), 1);
}

INSTANTIATE_TEST_SUITE_P(Roads, ArtFusionX11, testing::Values(Road{"stableDiffusion", false}, Road{"cloud", true}),
                         [](const testing::TestParamInfo<Road> &road) { return std::string(road.param.name); });

// A fusion runs on the cloud while the user makes an engine that cannot be reached the current
// one elsewhere. Back in the window (the window manager's own focus change), the window tests the
// engine now current and shows it unreachable; the run, which is the cloud's, goes on and ends with
// its result there, its task never deleted.
TEST_F(FusionRoadX11, focusRegained_testsTheCurrentEngine_andACloudRunGoesOnOnItsOwnEngine)
{
    ASSERT_NO_FATAL_FAILURE(openFromTheMainPanel(true));
    if (IsSkipped())
        return;
    // The machine's clock stands until the test moves it: the task runs for as long as it needs.
    peers.machine.clock().setStepPerPollMs(0);
    double beforeGenerate = 0;
    ASSERT_NO_FATAL_FAILURE(generate(beforeGenerate));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !peers.machine.handOvers().isEmpty(); }, 60000))
        << "the task never reached the cloud's machine";
    ASSERT_TRUE(trace.waitFor("artMergeWindow", fusion(beforeGenerate, [](const Json &r) {
        return r.value("generating", false) && r.value("connected", false);
    }), 30000)) << "the window's engine did not connect";

    // The Stable Diffusion service stops answering, and becomes the current engine, as the
    // engine list window makes it.
    peers.sd.setFault(QString(), SdWebuiDouble::Fault::status500);
    AIEngineManager engines(AIEngineManager::filePathIn(AppPaths::applicationSupportDir() + QStringLiteral("/Usr")));
    ASSERT_TRUE(TestSupport::runTask(engines.getCurrent()));
    std::optional<AIEngineItemEntity> webService;
    for (const AIEngineItemEntity &entry : engines.list()) {
        if (entry.engine == QLatin1String("stable_diffusion"))
            webService = entry;
    }
    ASSERT_TRUE(webService);
    ASSERT_TRUE(TestSupport::runTask(engines.use(*webService)));

    // Away to the main window and back, once the window has seen itself left (a focus that
    // comes back at once is no change to it).
    const double beforeAway = StartupTrace::nowMs();
    ASSERT_TRUE(activate(mainNative));
    ASSERT_TRUE(trace.waitFor("windowEvent", fromProcess(fusionPid, false, beforeAway, [](const Json &r) {
        return r.value("name", "") == "blur";
    }), 20000)) << "the window never lost the focus";
    const double beforeFocus = StartupTrace::nowMs();
    ASSERT_TRUE(activate(fusionNative));
    const auto tested = trace.waitFor("artMergeWindow", fusion(beforeFocus, [](const Json &r) { return r.value("disconnected", false); }), 30000);
    ASSERT_TRUE(tested) << "the window did not test the engine made current when it got the focus back";
    EXPECT_TRUE((*tested)["generating"].get<bool>()) << "the run ended with the test of another engine";

    peers.machine.clock().setStepPerPollMs(DoubleClock::defaultStepPerPollMs);
    const auto done = trace.waitFor("artMergeWindow", fusion(beforeFocus, [](const Json &r) {
        return !r.value("generating", true) && r.value("history", 0) == 1;
    }), 120000);
    ASSERT_TRUE(done) << "the cloud run did not end with its result";
    EXPECT_EQ((*done)["result"], "result");
    EXPECT_EQ(peers.machine.handOvers().size(), 1);
    EXPECT_TRUE(peers.backend.backend->requests(QStringLiteral("api/aiTask/taskDel")).isEmpty());
}

namespace {

// An export folder as the main panel leaves it, its picture filled with `colour`; with `result` the
// folder also holds a result of that colour, as a finished fusion leaves it.
Params exportFolder(QColor colour, bool result)
{
    AIParamsEntity entity;
    entity.operateKey = AIOperateKey::art_fusion;
    entity.pid = ExportFolder::newGenerationId(QString());
    const Params params = Params::forGeneration(entity, ExportFolder::getOutputFolder(entity.pid));
    QDir().mkpath(params.outputFolder);
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(colour);
    picture.save(params.outputFolder + params.origin_file_name);
    if (result)
        picture.save(params.outputFolder + params.ai_file_name);
    return params;
}

PSConfig exportGeometry()
{
    PSConfig config;
    config.size_ai = {320, 240};
    config.size = config.size_ai;
    config.bounds = {0, 0, 320, 240};
    return config;
}

// The art fusion window as the main window opens it, a process of its own on the X server, with
// this process as its window host; the demo's data folder (the Stable Diffusion double as the
// engine) and no main window to answer it, so the style list does not load.
struct HostedArtFusionX11 : testing::Test {
    DemoPeers peers;
    TraceFile trace;
    FleetHost host;
    std::optional<FakeDisplayInfo> display;

    void SetUp() override
    {
        if (!x11Usable())
            GTEST_SKIP() << "needs an X server and xdotool";
        ASSERT_TRUE(windowManagerServes()) << noWindowManager;
        ASSERT_TRUE(peers.seed(false));
        // The launcher sizes a window for the display it reads, as the main window's process does on
        // the user's; this process's own platform is offscreen.
        display.emplace(xScreenSize());
        ASSERT_TRUE(hostWindowsOnX11(host, trace, QStringLiteral(PIXVANE_EXECUTABLE)));
    }
    void TearDown() override { WindowFleet::setEndpoint(nullptr); }

    // Opens the window on a new export; answers its first record with the style browser ready.
    std::optional<Json> open()
    {
        const Params params = exportFolder(QColor(40, 90, 160), false);
        const Json args{{"params", params.toJson()},
                        {"psConfig", exportGeometry().toJson()},
                        {"img", (params.outputFolder + params.origin_file_name).toStdString()}};
        TestSupport::runTask(MultiWindowLauncher::launchMultiWindow(EnumWindow::ART_MERGE, args), 20000);
        m_pid = host.processIdOf(40);
        return window(0, [](const Json &r) { return r.value("inited", false) && r.value("browserInited", false); });
    }
    // The same with the windows it opens scaled to `scale`.
    std::optional<Json> openAtScale(const char *scale)
    {
        scaleHostedWindows(host, *display, scale);
        return open();
    }
    // Closes the window if it is still open; true once it has gone.
    bool closeIfOpen()
    {
        if (host.openWindowIds().contains(40))
            TestSupport::runTask(WindowController::fromWindowId(40)->close());
        return TestSupport::waitUntil([&] { return !host.openWindowIds().contains(40); }, 20000);
    }
    // The window's first record after `after` (wall-clock ms) that `match` accepts.
    std::optional<Json> window(double after, const std::function<bool(const Json &)> &match, int timeoutMs = 20000) const
    {
        const qint64 pid = m_pid;
        return trace.waitFor("artMergeWindow", [=](const Json &r) {
            return r.value("pid", qint64(0)) == pid && r.value("ms", 0.0) > after && match(r);
        }, timeoutMs);
    }
    // Clicks a control of the window's last record until a record that `match` accepts follows.
    std::optional<Json> clickUntil(const Json &record, const char *control, const std::function<bool(const Json &)> &match) const
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            const double before = StartupTrace::nowMs();
            if (!clickOn(record, control))
                return std::nullopt;
            if (auto next = window(before, match, 5000))
                return next;
        }
        return std::nullopt;
    }
    // One click on a control of `record`, where the display shows it.
    static bool clickOn(const Json &record, const char *control)
    {
        return clickIn(record["nativeWindow"].get<qulonglong>(),
                       devicePoint(record["controls"][control], record.value("pixelRatio", 1.0)));
    }
    qint64 pid() const { return m_pid; }
    // The fusion history as an earlier window left it: one record, its result of `colour`.
    static void writeRecord(QColor colour, ImageListItem &record)
    {
        const Params earlier = exportFolder(colour, true);
        record.pid = earlier.pid;
        record.params = earlier;
        record.psConfig = exportGeometry();
        const QString usr = AppPaths::applicationSupportDir() + QStringLiteral("/Usr");
        QDir().mkpath(usr);
        ASSERT_TRUE(JsonFile::writeAtomic(usr + QStringLiteral("/mix_history.json"),
                                          QByteArray::fromStdString(Json{{"list", Json::array({record.toJson()})}}.dump())));
    }

private:
    qint64 m_pid = 0;
};

bool typeKeys(const QString &text)
{
    return QProcess::execute(QStringLiteral("xdotool"),
                             {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("150"), text})
        == 0;
}

} // namespace

// A record chosen on the record tab stays in the result area when the style tab is chosen again,
// with no fusion of this window's own; its download icon saves that record's picture.
TEST_F(HostedArtFusionX11, aRecordShownFromTheStyleTab_isWhatDownloadSaves)
{
    ImageListItem record;
    ASSERT_NO_FATAL_FAILURE(writeRecord(QColor(Qt::magenta), record));

    const auto opened = open();
    ASSERT_TRUE(opened) << "the art fusion window did not open with its style browser";
    ASSERT_EQ((*opened)["history"], 1);
    const auto onRecords = clickUntil(*opened, "recordTab", [](const Json &r) {
        return r.value("tab", 0) == 1 && holds(r, "/controls/record0");
    });
    ASSERT_TRUE(onRecords) << "the record tab did not open";
    const std::string pid = record.pid.toStdString();
    const auto chosen = clickUntil(*onRecords, "record0", [&](const Json &r) {
        return r.value("shownPid", "") == pid && r.value("result", "") == "result";
    });
    ASSERT_TRUE(chosen) << "the record did not show";
    const auto back = clickUntil(*chosen, "styleTab", [](const Json &r) { return r.value("tab", 1) == 0; });
    ASSERT_TRUE(back) << "the style tab did not open";
    EXPECT_EQ((*back)["shownPid"], pid);
    EXPECT_EQ((*back)["result"], "result");
    ASSERT_TRUE(holds(*back, "/controls/download"));

    // The system's save dialog takes the window's place; a path typed into it is where the copy goes.
    const qulonglong fusionWindow = (*back)["nativeWindow"].get<qulonglong>();
    // The window drops a tap that follows the one before within its tap guard's time.
    TestSupport::waitUntil([] { return false; }, 400);
    ASSERT_TRUE(clickIn(fusionWindow, (*back)["controls"]["download"]));
    const bool asked = TestSupport::waitUntil([&] {
        const QString active = xdotool({QStringLiteral("getactivewindow")});
        return !active.isEmpty() && active != QString::number(fusionWindow);
    }, 10000);
    ASSERT_TRUE(asked) << "no save dialog opened";
    QTemporaryDir saved;
    const QString target = saved.path() + QStringLiteral("/copy.png");
    ASSERT_TRUE(pressKeys(QStringLiteral("ctrl+a")));
    ASSERT_TRUE(typeKeys(target));
    ASSERT_TRUE(pressKeys(QStringLiteral("Return")));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return QFile::exists(target); }, 10000)) << "nothing was saved";
    EXPECT_EQ(QImage(target).pixelColor(0, 0), QColor(Qt::magenta));
}

// Escape in the save dialog is the dialog's alone: the save is cancelled and the window's close
// hot key (Escape too) does not fire behind it. The next in-window hot key pressed in the window
// is the first this window hears.
TEST_F(HostedArtFusionX11, escapeInTheSaveDialog_cancelsTheSave_andNotTheWindow)
{
    ImageListItem record;
    ASSERT_NO_FATAL_FAILURE(writeRecord(QColor(Qt::magenta), record));

    const auto opened = open();
    ASSERT_TRUE(opened) << "the art fusion window did not open with its style browser";
    const auto onRecords = clickUntil(*opened, "recordTab", [](const Json &r) {
        return r.value("tab", 0) == 1 && holds(r, "/controls/record0");
    });
    ASSERT_TRUE(onRecords) << "the record tab did not open";
    const auto chosen = clickUntil(*onRecords, "record0", [](const Json &r) {
        return r.value("result", "") == "result" && holds(r, "/controls/download");
    });
    ASSERT_TRUE(chosen) << "the record did not show";

    const qulonglong fusionWindow = (*chosen)["nativeWindow"].get<qulonglong>();
    const QString fusionId = QString::number(fusionWindow);
    // The window drops a tap that follows the one before within its tap guard's time.
    TestSupport::waitUntil([] { return false; }, 400);
    ASSERT_TRUE(clickIn(fusionWindow, (*chosen)["controls"]["download"]));
    QString dialog;
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        dialog = xdotool({QStringLiteral("getactivewindow")});
        return !dialog.isEmpty() && dialog != fusionId;
    }, 10000)) << "no save dialog opened";
    const double beforeEscape = StartupTrace::nowMs();
    ASSERT_TRUE(pressKeys(QStringLiteral("Escape")));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return xdotool({QStringLiteral("getactivewindow")}) == fusionId; }, 10000))
        << "the save dialog did not give the window back";

    // Keys reach the window in the order they were pressed: had the Escape fired the close hot
    // key, its press would be heard before this one.
    ASSERT_TRUE(pressKeys(QStringLiteral("ctrl+q")));
    const qint64 fusionPid = pid();
    const auto heard = trace.waitFor("hotkey", [&](const Json &r) {
        return r.value("pid", qint64(0)) == fusionPid && r.value("ms", 0.0) > beforeEscape;
    }, 10000);
    ASSERT_TRUE(heard) << "the window heard no hot key after the dialog closed";
    EXPECT_EQ((*heard)["action"], "HotKeyEnum.text2pic") << heard->dump();
    EXPECT_EQ(host.processIdOf(40), fusionPid) << "the window is gone";
}

// The advanced dialog's style strength is typed key by key: "0.5" goes through its "0" (below the
// range) untouched and is taken when confirmed; an arrow then steps from it; an emptied field is
// the lowest strength.
TEST_F(HostedArtFusionX11, aStrengthBelowOne_typedKeyByKey_isTaken)
{
    const auto opened = open();
    ASSERT_TRUE(opened) << "the art fusion window did not open with its style browser";
    const auto dialog = clickUntil(*opened, "advanced", [](const Json &r) { return holds(r, "/controls/styleField"); });
    ASSERT_TRUE(dialog) << "the advanced dialog did not open";
    const qulonglong fusionWindow = (*dialog)["nativeWindow"].get<qulonglong>();
    const qint64 fusionPid = pid();
    // Empties the style field of `record`'s dialog, types `text` key by key and confirms it;
    // answers the window's record that then shows `weight` as `shown`.
    const auto enter = [&](const Json &record, const QString &text, double weight, const char *shown) -> std::optional<Json> {
        const double before = StartupTrace::nowMs();
        if (!clickIn(fusionWindow, record["controls"]["styleField"]) || !pressKeys(QStringLiteral("ctrl+a"))
            || !pressKeys(QStringLiteral("BackSpace")) || (!text.isEmpty() && !typeKeys(text))
            || !pressKeys(QStringLiteral("Return")))
            return std::nullopt;
        return window(before, [weight, shown](const Json &r) {
            return r["weight"] == Json(weight) && r["advancedDialog"].value("styleText", "") == shown;
        }, 10000);
    };
    // The window's toasts since `since`.
    const auto toastsSince = [&](double since) {
        QStringList texts;
        for (const Json &r : trace.records())
            if (r.value("event", "") == "toast" && r.value("pid", qint64(0)) == fusionPid && r.value("ms", 0.0) > since)
                texts.append(QString::fromStdString(r.value("text", "")));
        return texts;
    };

    const double beforeTyping = StartupTrace::nowMs();
    const auto taken = enter(*dialog, QStringLiteral("0.5"), 0.5, "0.5");
    ASSERT_TRUE(taken) << "0.5 was not taken";
    EXPECT_EQ(toastsSince(beforeTyping), QStringList{});

    const auto stepped = clickUntil(*taken, "styleUp", [](const Json &r) {
        return r["weight"] == Json(0.6) && r["advancedDialog"].value("styleText", "") == "0.6";
    });
    ASSERT_TRUE(stepped) << "the up arrow did not step from 0.5";

    // Emptied and confirmed, the field takes the lowest strength without a word.
    const double beforeEmptying = StartupTrace::nowMs();
    EXPECT_TRUE(enter(*stepped, QString(), 0.1, "0.1")) << "the emptied field did not take 0.1";
    EXPECT_EQ(toastsSince(beforeEmptying), QStringList{});
}

// With the style sheet open the whole window is its barrier, title bar included: one click outside
// the sheet, above it (over the export picture) or on the title bar's close icon, closes the sheet
// and nothing else, at scales 1 and 2. The close icon clicked again then closes the window.
TEST_F(HostedArtFusionX11, theStyleSheet_closesOnOneClickOutsideIt_andOnlyTheSheet)
{
    for (const char *scale : {"1", "2"}) {
        SCOPED_TRACE(std::string("at scale ") + scale);
        const auto opened = openAtScale(scale);
        ASSERT_TRUE(opened) << "the art fusion window did not open with its style browser";
        const qint64 fusionPid = pid();
        std::optional<Json> latest = opened;
        for (const char *outside : {"exportPicture", "close"}) {
            SCOPED_TRACE(outside);
            const auto shown = clickUntil(*latest, "moreStyles", [](const Json &r) { return r.value("sheet", false); });
            ASSERT_TRUE(shown) << "the style sheet did not open";
            const double before = StartupTrace::nowMs();
            ASSERT_TRUE(clickOn(*shown, outside));
            latest = window(before, [](const Json &r) { return !r.value("sheet", true); }, 10000);
            ASSERT_TRUE(latest) << "the click did not close the sheet";
        }
        for (const Json &r : trace.records())
            EXPECT_FALSE(r.value("event", "") == "windowEvent" && r.value("pid", qint64(0)) == fusionPid
                         && r.value("name", "") == "close")
                << "the click on the close icon closed the window with the sheet";
        ASSERT_TRUE(host.openWindowIds().contains(40));

        // The window drops a tap that follows the one before within its tap guard's time.
        TestSupport::waitUntil([] { return false; }, 400);
        ASSERT_TRUE(clickOn(*latest, "close"));
        EXPECT_TRUE(TestSupport::waitUntil([&] { return !host.openWindowIds().contains(40); }, 20000))
            << "the close icon did not close the window once the sheet was gone";
        ASSERT_TRUE(closeIfOpen());
    }
}

// Esc with the style sheet open, pressed on the X server's keyboard, closes the sheet and nothing
// else, as over an open list: the window stays and its Esc hot key does not act. The next Esc is
// the window's. At scales 1 and 2.
TEST_F(HostedArtFusionX11, escWithTheStyleSheetOpen_closesTheSheetOnly_andTheNextEscIsTheWindows)
{
    for (const char *scale : {"1", "2"}) {
        SCOPED_TRACE(std::string("at scale ") + scale);
        const auto opened = openAtScale(scale);
        ASSERT_TRUE(opened) << "the art fusion window did not open with its style browser";
        const qint64 fusionPid = pid();
        const auto shown = clickUntil(*opened, "moreStyles", [](const Json &r) { return r.value("sheet", false); });
        ASSERT_TRUE(shown) << "the style sheet did not open";

        const double pressed = StartupTrace::nowMs();
        ASSERT_TRUE(pressKeys(QStringLiteral("Escape")));
        const auto closed = window(pressed, [](const Json &r) { return !r.value("sheet", true); }, 10000);
        ASSERT_TRUE(closed) << "Esc did not close the sheet";
        // The window's hot keys hear a press before the sheet does: had its Esc acted, its record
        // would lie before the sheet's.
        for (const Json &r : trace.records()) {
            const bool sameWindow = r.value("pid", qint64(0)) == fusionPid && r.value("ms", 0.0) > pressed;
            EXPECT_FALSE(sameWindow && r.value("event", "") == "hotkey") << "the window's hot key acted: " << r.dump();
            EXPECT_FALSE(sameWindow && r.value("event", "") == "windowEvent" && r.value("name", "") == "close")
                << "Esc closed the window with the sheet";
        }
        ASSERT_TRUE(host.openWindowIds().contains(40));

        const double again = StartupTrace::nowMs();
        ASSERT_TRUE(pressKeys(QStringLiteral("Escape")));
        // The window's Esc asks the main window before it closes the window, and no main window
        // answers here: the hot key acting is the window's part.
        EXPECT_TRUE(trace.waitFor("hotkey", [=](const Json &r) {
            return r.value("pid", qint64(0)) == fusionPid && r.value("ms", 0.0) > again
                && r.value("action", "") == "HotKeyEnum.close_dialog";
        }, 10000)) << "the Esc after the sheet did not reach the window";
        ASSERT_TRUE(closeIfOpen());
    }
}

// The custom style's picker takes one picture: a picture typed into it becomes the style; a text
// file typed into it next is refused there with a toast, and the picture stays the style.
TEST_F(HostedArtFusionX11, aCustomStyleThatIsNoPicture_isRefusedAtThePick_andTheEarlierStyleStays)
{
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    const QString picture = files.filePath(QStringLiteral("style.png"));
    QImage pixels(64, 48, QImage::Format_RGB32);
    pixels.fill(Qt::darkCyan);
    ASSERT_TRUE(pixels.save(picture));
    const QString text = files.filePath(QStringLiteral("notes.txt"));
    QFile notes(text);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not a picture\n");
    notes.close();

    const auto opened = open();
    ASSERT_TRUE(opened) << "the art fusion window did not open with its style browser";
    const qulonglong fusionWindow = (*opened)["nativeWindow"].get<qulonglong>();
    const QString fusionId = QString::number(fusionWindow);
    // Picks `path` in the picker the custom tile opens, typed as a user types it.
    const auto pick = [&](const QString &path) {
        // The window drops a tap that follows the one before within its tap guard's time.
        TestSupport::waitUntil([] { return false; }, 400);
        ASSERT_TRUE(clickOn(*opened, "customStyle"));
        ASSERT_TRUE(TestSupport::waitUntil([&] {
            const QString active = xdotool({QStringLiteral("getactivewindow")});
            return !active.isEmpty() && active != fusionId;
        }, 10000)) << "no file picker opened";
        ASSERT_TRUE(pressKeys(QStringLiteral("ctrl+a")));
        ASSERT_TRUE(typeKeys(path));
        ASSERT_TRUE(pressKeys(QStringLiteral("Return")));
        ASSERT_TRUE(TestSupport::waitUntil([&] { return xdotool({QStringLiteral("getactivewindow")}) == fusionId; }, 10000))
            << "the picker did not give the window back";
    };

    ASSERT_NO_FATAL_FAILURE(pick(picture));
    const std::string picked = picture.toStdString();
    ASSERT_TRUE(window(0, [&](const Json &r) { return r.value("customStyle", "") == picked && r.value("styleShown", "") == picked; }))
        << "the picture did not become the style";

    const double beforeText = StartupTrace::nowMs();
    ASSERT_NO_FATAL_FAILURE(pick(text));
    const qint64 fusionPid = pid();
    const auto refused = trace.waitFor("toast", [&](const Json &r) {
        return r.value("pid", qint64(0)) == fusionPid && r.value("ms", 0.0) > beforeText
            && r.value("text", "") == "无法读取该文件中的图片，请选择不超过 8192 x 8192 像素的 PNG、JPEG、WebP 或 BMP 图片";
    }, 10000);
    ASSERT_TRUE(refused) << "the text file was not refused with the toast";
    // The browser's state once the pick ended.
    const auto after = window((*refused)["ms"].get<double>(), [](const Json &) { return true; });
    ASSERT_TRUE(after);
    EXPECT_EQ((*after)["customStyle"], picked);
    EXPECT_EQ((*after)["styleShown"], picked);
}
