// The whole expand road on real windows: the real main window, the crop and expand window it opens,
// the plug-in simulator as Photoshop, the Stable Diffusion double as the engine and the backend
// double, driven with the X server's own pointer and keyboard.
#include "core/app_paths.h"
#include "core/json_file.h"
#include "generate_click.h"
#include "model/export_folder.h"
#include "model/ps_config.h"
#include "peers_for_generation.h"
#include "platform/startup_trace.h"
#include "sim_scene.h"
#include "support/gentle_process.h"
#include "support/test_support.h"
#include "trace_file.h"
#include "x11_drive.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

// The main window as a real process on the X server, pointed at the peers and tracing into
// `trace`; its log stays in its output, for a failure's message.
struct MainWindowOnX11 {
    GentleProcess process;
    QByteArray output;

    MainWindowOnX11(const TraceFile &trace, const std::vector<std::pair<QString, QString>> &settings)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PIXVANE_TRACE_FILE"), trace.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("PIXVANE_LOG_STDERR"), QStringLiteral("1"));
        for (const auto &[name, value] : settings)
            environment.insert(name, value);
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&process, &QProcess::readyRead, &process, [this] { output += process.readAll(); });
        process.start(QStringLiteral(PIXVANE_EXECUTABLE), {});
    }
    ~MainWindowOnX11() { process.end(); }
    qint64 pid() const { return process.processId(); }
    std::string log() { return (output + process.readAll()).toStdString(); }
};

// Presses the left button at a point of a window, moves the pointer by (dx, dy) in a few steps as a
// hand does, and lets go.
bool dragIn(qulonglong window, const Json &from, int dx, int dy)
{
    const QString id = QString::number(window);
    const int x = from[0].get<int>();
    const int y = from[1].get<int>();
    QStringList args{QStringLiteral("windowactivate"), QStringLiteral("--sync"), id,
                     QStringLiteral("mousemove"), QStringLiteral("--window"), id, QString::number(x), QString::number(y),
                     QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("mousedown"), QStringLiteral("1")};
    constexpr int steps = 6;
    for (int step = 1; step <= steps; ++step) {
        args << QStringLiteral("sleep") << QStringLiteral("0.05") << QStringLiteral("mousemove") << QStringLiteral("--window")
             << id << QString::number(x + dx * step / steps) << QString::number(y + dy * step / steps);
    }
    args << QStringLiteral("sleep") << QStringLiteral("0.2") << QStringLiteral("mouseup") << QStringLiteral("1");
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

// The last record of `event` so far that `match` accepts.
std::optional<Json> lastRecord(const TraceFile &trace, const char *event, const std::function<bool(const Json &)> &match)
{
    std::optional<Json> last;
    for (const Json &record : trace.records()) {
        if (record.value("event", "") == event && match(record))
            last = record;
    }
    return last;
}

QRectF rectOf(const Json &numbers)
{
    return QRectF(numbers[0].get<double>(), numbers[1].get<double>(), numbers[2].get<double>(), numbers[3].get<double>());
}

Json expandHistory()
{
    return JsonFile::read(AppPaths::applicationSupportDir() + QStringLiteral("/Usr/extends_history.json")).value;
}

// For looking at the road: PIXVANE_SHOTS names a folder for a picture of the screen at each step.
void shot(const char *name)
{
    const QString folder = qEnvironmentVariable("PIXVANE_SHOTS");
    if (!folder.isEmpty())
        QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                     folder + QStringLiteral("/expand-road-%1.png").arg(QLatin1String(name))});
}

// Every record of `event`, one a line, for a failure's message.
std::string records(const TraceFile &trace, const char *event)
{
    std::string text;
    for (const Json &record : trace.records())
        if (record.value("event", "") == event)
            text += "\n" + record.dump();
    return text;
}

// What the windows said (toasts) and the last records of the panels, for a failure's message.
std::string notices(const TraceFile &trace)
{
    std::string text;
    std::map<std::string, std::string> last;
    for (const Json &record : trace.records()) {
        const std::string event = record.value("event", "");
        if (event == "toast" || event == "dialog")
            text += "\n" + record.dump();
        else if (event == "mainPanel" || event == "cropWindow")
            last[event] = record.dump();
    }
    for (const auto &[event, record] : last)
        text += "\n" + record;
    return text;
}

using RecordMatch = std::function<bool(const Json &)>;

// The crop and expand window as a designer reaches it: the real main window, logged in against
// the peers, chooses expand by its hot key and its generate button opens window 60 on the
// simulator's selection, for the first time (its guide shows).
class ExpandWindowX11 : public testing::Test {
protected:
    void SetUp() override
    {
        if (!x11Usable())
            GTEST_SKIP() << "needs an X server and xdotool";
        ASSERT_TRUE(windowManagerServes()) << noWindowManager;
    }

    void openCropWindow(QSize canvas, QRect selection)
    {
        peers = std::make_unique<PeersForGeneration>(SimScene::single(canvas, selection));
        BackendForStart::storeToken(BackendDouble::demoUser().token);
        main = std::make_unique<MainWindowOnX11>(trace, peers->settings());
        mainPid = main->pid();

        // The panel, connected to the engine; expand by its hot key.
        const auto connected = trace.waitFor("mainPanel", fromMain([](const Json &r) { return r.value("connected", false); }), 60000);
        ASSERT_TRUE(connected) << main->log();
        mainNative = (*connected)["nativeWindow"].get<qulonglong>();
        std::optional<Json> expand;
        for (int attempt = 0; attempt < 3 && !expand; ++attempt) {
            ASSERT_TRUE(activate(mainNative));
            ASSERT_TRUE(pressKeys(QStringLiteral("ctrl+s")));
            expand = trace.waitFor("mainPanel", fromMain([](const Json &r) {
                return r.value("connected", false) && r.value("operation", "") == "expand_pic";
            }), 5000);
        }
        ASSERT_TRUE(expand) << "the hot key did not choose expand";
        ASSERT_TRUE((*expand)["generate"].is_array());
        generate = (*expand)["generate"];
        shot("1-main-panel");

        // Generate exports the selection and opens window 60 on it, with its guide over the
        // picture and the frame.
        ASSERT_NO_FATAL_FAILURE(generateInTheMainWindow("guideButton"));
        ASSERT_TRUE(trace.waitFor("windowEvent", crop([](const Json &r) { return r.value("windowId", -1) == 60; })));
    }

    // Generate in the main panel, clicked once the panel's engine is connected, opens a new
    // window 60; answers once that window says it shows `control`, as soon as it says so.
    void generateInTheMainWindow(const char *control)
    {
        const qint64 before = cropPid;
        opened = clickGenerate(trace, mainPid, mainNative, generate, "cropWindow", [main = mainPid, before, control](const Json &r) {
            const qint64 pid = r.value("pid", qint64(0));
            return pid != main && pid != before && r.value("inited", false) && holds(r, "/controls/rightHandle")
                && holds(r, (std::string("/controls/") + control).c_str());
        }, 60000);
        ASSERT_TRUE(opened) << main->log() << notices(trace) << records(trace, "mainEngineTested");
        cropPid = (*opened)["pid"].get<qint64>();
        cropNative = (*opened)["nativeWindow"].get<qulonglong>();
    }

    RecordMatch fromMain(const RecordMatch &also) const
    {
        return [pid = mainPid, also](const Json &r) { return r.value("pid", qint64(0)) == pid && also(r); };
    }
    RecordMatch crop(const RecordMatch &also) const
    {
        return [pid = cropPid, also](const Json &r) { return r.value("pid", qint64(0)) == pid && also(r); };
    }
    // The crop window's records written after `since` (wall-clock ms) that `also` accepts.
    RecordMatch cropAfter(double since, const RecordMatch &also) const
    {
        return crop([since, also](const Json &r) { return r.value("ms", 0.0) > since && also(r); });
    }
    Json lastCropRecord() const { return lastRecord(trace, "cropWindow", crop([](const Json &) { return true; })).value_or(Json()); }
    static RecordMatch shows(const char *control)
    {
        return [control](const Json &r) { return r["controls"].contains(control); };
    }

    TraceFile trace;
    std::unique_ptr<PeersForGeneration> peers;
    std::unique_ptr<MainWindowOnX11> main;
    qint64 mainPid = 0;
    qulonglong mainNative = 0;
    Json generate;
    std::optional<Json> opened;
    qint64 cropPid = 0;
    qulonglong cropNative = 0;
};

} // namespace

// Expand chosen by its hot key and generate in the main panel export the selection and open
// window 60 on it; there the guide is walked, the frame's right handle dragged past the picture,
// and a generation sends the expand size and the three pictures to the engine and heads the
// history; insert grows the document and lays the result exactly over the frame, and the window
// gets out of the way.
TEST_F(ExpandWindowX11, expandFromTheMainPanel_generatesInWindow60_andPlacesTheResultOverItsFrame)
{
    // A small picture whose selection lies near its right edge: a frame widened to the right
    // reaches past the canvas.
    const QSize canvas(480, 360);
    ASSERT_NO_FATAL_FAILURE(openCropWindow(canvas, QRect(150, 60, 320, 240)));

    // The guide, walked to its end with its own button.
    std::optional<Json> now = opened;
    for (int step = 0; step < 4 && now && shows("guideButton")(*now); ++step) {
        const int guide = (*now)["guide"].get<int>();
        ASSERT_TRUE(clickIn(cropNative, (*now)["controls"]["guideButton"]));
        ASSERT_TRUE(trace.waitFor("cropWindow", crop([guide](const Json &r) { return r.value("guide", 0) > guide; }), 20000))
            << records(trace, "cropWindow");
        TestSupport::waitUntil([] { return false; }, 300);
        now = lastRecord(trace, "cropWindow", crop([](const Json &) { return true; }));
    }
    const auto idle = trace.waitFor("cropWindow", crop([&](const Json &r) {
        return r.value("guide", 0) > 0 && shows("rightHandle")(r) && !shows("guideButton")(r);
    }), 20000);
    ASSERT_TRUE(idle) << "the guide stays" << records(trace, "cropWindow");
    shot("2-window-60");

    // The frame's right handle dragged outwards, past the picture.
    double before = StartupTrace::nowMs();
    ASSERT_TRUE(dragIn(cropNative, (*idle)["controls"]["rightHandle"], 200, 0));
    const auto widened = trace.waitFor("cropWindow", crop([before](const Json &r) {
        return r.value("ms", 0.0) > before && holds(r, "/frame") && holds(r, "/picture")
            && r["frame"][2].get<double>() > r["picture"][2].get<double>() + 20;
    }), 20000);
    ASSERT_TRUE(widened);
    TestSupport::waitUntil([] { return false; }, 500);
    const Json settled = *lastRecord(trace, "cropWindow", crop([](const Json &) { return true; }));
    const QRectF frame = rectOf(settled["frame"]);
    const QRectF picture = rectOf(settled["picture"]);
    shot("3-frame-widened");

    // Generate: the engine gets the expand size and the three pictures; the result heads the history.
    before = StartupTrace::nowMs();
    ASSERT_TRUE(settled["controls"]["generate"].is_array());
    ASSERT_TRUE(clickIn(cropNative, settled["controls"]["generate"]));
    const auto generated = trace.waitFor("cropWindow", crop([before](const Json &r) {
        return r.value("ms", 0.0) > before && r.value("result", false) && !r.value("generating", true)
            && r.value("history", 0) == 1;
    }), 120000);
    ASSERT_TRUE(generated) << main->log() << notices(trace);
    shot("4-result");
    const Json history = expandHistory();
    ASSERT_EQ(history["list"].size(), 1u) << history.dump();
    const QString pid = QString::fromStdString(history["list"][0]["pid"].get<std::string>());
    const QString folder = ExportFolder::getOutputFolder(pid);
    const PSConfig config = ExportFolder::getPSConfig(folder + ExportFolder::configFile).config.value_or(PSConfig());
    // The export is the simulator's selection.
    EXPECT_EQ(config.bounds, (QList<double>{150, 60, 470, 300}));
    const QList<Json> bodies = peers->sd.bodies(QStringLiteral("/sdapi/v1/txt2img"));
    ASSERT_EQ(bodies.size(), 1);
    ASSERT_EQ(config.size_expend.size(), 2);
    // The size sent is the frame's: wider than the picture, as drawn.
    EXPECT_NEAR(config.size_expend[0] / config.size_expend[1], frame.width() / frame.height(), 0.05);
    EXPECT_EQ(bodies[0]["width"], qRound(config.size_expend[0]));
    EXPECT_EQ(bodies[0]["height"], qRound(config.size_expend[1]));
    int pictures = 0;
    for (const Json &unit : bodies[0]["alwayson_scripts"]["controlnet"]["args"])
        for (const char *key : {"input_image", "mask"})
            pictures += unit.contains(key) && unit[key].is_string() ? 1 : 0;
    EXPECT_EQ(pictures, 3);

    // Insert: the document grows, the result lies over the frame, the window is minimised.
    before = StartupTrace::nowMs();
    ASSERT_TRUE((*generated)["controls"]["insert"].is_array());
    ASSERT_TRUE(clickIn(cropNative, (*generated)["controls"]["insert"]));
    EXPECT_TRUE(trace.waitFor("windowEvent", crop([before](const Json &r) {
        return r.value("name", "") == "minimize" && r.value("ms", 0.0) > before;
    }), 30000));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return windowHidden(cropNative); }, 10000)) << "the window manager shows it";
    ASSERT_TRUE(peers->photoshop->waitIdle(30000));
    const SimPhotoshop after = peers->photoshop->snapshot();
    ASSERT_TRUE(after.active());
    expectPlacedOverTheFrame(*after.active(), QSizeF(canvas), frameInDocument(config, frame, picture),
                             QStringLiteral("Pixvane ") + pid, folder + ExportFolder::aiFile);
}

// A fresh window 60 takes the first click it gets, made as soon as it says where its controls are
// and without bringing it forward first: its guide's button, and in the next window its
// prompt-words icon. The advanced dialog stays open on a click beside it; its steps box takes 150
// typed by hand; its close icon closes it and saves the settings; the close hot key (Escape) closes the dialog alone, and the window only
// at its next press.
TEST_F(ExpandWindowX11, aFreshWindowTakesItsFirstClick_andTheAdvancedDialogClosesByItsIconOrByEscape)
{
    ASSERT_NO_FATAL_FAILURE(openCropWindow(QSize(480, 360), QRect(150, 60, 320, 240)));
    ASSERT_EQ((*opened)["guide"], 0);
    ASSERT_TRUE(clickAsShown(cropNative, (*opened)["controls"]["guideButton"]));
    ASSERT_TRUE(trace.waitFor("cropWindow", crop([](const Json &r) { return r.value("guide", 0) == 2; }), 10000))
        << "the first click was lost" << records(trace, "cropWindow");
    TestSupport::waitUntil([] { return false; }, 300);
    ASSERT_TRUE(clickIn(cropNative, lastCropRecord()["controls"]["guideButton"]));
    ASSERT_TRUE(trace.waitFor("cropWindow", crop([](const Json &r) { return r.value("guide", 0) == 4; }), 10000));

    // The advanced dialog, opened by its button.
    double before = StartupTrace::nowMs();
    ASSERT_TRUE(clickIn(cropNative, lastCropRecord()["controls"]["advanced"]));
    const auto shown = trace.waitFor("cropWindow", cropAfter(before, [](const Json &r) {
        return r.value("advanced", false) && r["controls"].contains("advancedClose");
    }), 10000);
    ASSERT_TRUE(shown) << records(trace, "cropWindow");
    shot("advanced-dialog");
    // Three digits typed by hand into the steps box: it takes them, and the setting becomes 150.
    before = StartupTrace::nowMs();
    ASSERT_TRUE(clickIn(cropNative, (*shown)["controls"]["advancedSteps"]));
    ASSERT_TRUE(pressKeys(QStringLiteral("ctrl+a")));
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"),
                                {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("150")}),
              0);
    ASSERT_TRUE(trace.waitFor("cropWindow", cropAfter(before, [](const Json &r) { return r.value("advancedSteps", "") == "150"; }),
                              10000))
        << records(trace, "cropWindow");
    shot("advanced-dialog-150-steps");
    // A click beside it, on the mask over the window, leaves it open.
    before = StartupTrace::nowMs();
    ASSERT_TRUE(clickIn(cropNative, Json::array({20, 80})));
    TestSupport::waitUntil([] { return false; }, 1000);
    EXPECT_FALSE(trace.waitFor("cropWindow", cropAfter(before, [](const Json &r) { return !r.value("advanced", true); }), 100));
    // Its close icon closes it, and the engine's configuration file gets the expand settings.
    const QString engineFile = AppPaths::applicationSupportDir() + QStringLiteral("/Usr/stable_diffusion_4711.json");
    ASSERT_FALSE(JsonFile::read(engineFile).value["advanceds"].contains("expand_pic"));
    before = StartupTrace::nowMs();
    ASSERT_TRUE(clickIn(cropNative, (*shown)["controls"]["advancedClose"]));
    ASSERT_TRUE(trace.waitFor("cropWindow", cropAfter(before, [](const Json &r) { return !r.value("advanced", true); }), 10000))
        << "the close icon left the dialog open";
    EXPECT_TRUE(TestSupport::waitUntil([&] { return JsonFile::read(engineFile).value["advanceds"].contains("expand_pic"); }, 10000));
    EXPECT_EQ(JsonFile::read(engineFile).value["advanceds"]["expand_pic"].value("sampling_step", 0), 150);

    // Escape closes the dialog, not the window; the next Escape closes the window. (A tap within
    // 200 ms of the last one is dropped as a double tap.)
    TestSupport::waitUntil([] { return false; }, 400);
    before = StartupTrace::nowMs();
    ASSERT_TRUE(clickIn(cropNative, lastCropRecord()["controls"]["advanced"]));
    ASSERT_TRUE(trace.waitFor("cropWindow", cropAfter(before, [](const Json &r) { return r.value("advanced", false); }), 10000));
    before = StartupTrace::nowMs();
    ASSERT_TRUE(activate(cropNative));
    ASSERT_TRUE(pressKeys(QStringLiteral("Escape")));
    ASSERT_TRUE(trace.waitFor("cropWindow", cropAfter(before, [](const Json &r) { return !r.value("advanced", true); }), 10000))
        << "Escape left the dialog open";
    TestSupport::waitUntil([] { return false; }, 1000);
    const auto closed = [&](double since) {
        return trace.waitFor("windowEvent", cropAfter(since, [](const Json &r) { return r.value("name", "") == "close"; }), 100);
    };
    EXPECT_FALSE(closed(before)) << "Escape closed the window with the dialog";
    before = StartupTrace::nowMs();
    ASSERT_TRUE(activate(cropNative));
    ASSERT_TRUE(pressKeys(QStringLiteral("Escape")));
    ASSERT_TRUE(trace.waitFor("windowEvent", cropAfter(before, [](const Json &r) { return r.value("name", "") == "close"; }), 10000));

    // The next window opens without its guide; its first click goes to its prompt-words icon.
    const qint64 first = cropPid;
    ASSERT_TRUE(trace.waitFor("mainFrame", fromMain([before](const Json &r) {
        return r.value("ms", 0.0) > before && !r.value("maskShown", true);
    }), 20000));
    ASSERT_NO_FATAL_FAILURE(generateInTheMainWindow("promptWords"));
    ASSERT_NE(cropPid, first);
    ASSERT_TRUE(clickAsShown(cropNative, (*opened)["controls"]["promptWords"]));
    EXPECT_TRUE(trace.waitFor("promptWords", [&](const Json &r) { return r.value("pid", qint64(0)) != mainPid; }, 20000))
        << "the first click was lost";
}
