// The whole expand road on real windows: the real main window, the crop and expand window it opens,
// the plug-in simulator as Photoshop, the Stable Diffusion double as the engine and the backend
// double, driven with the X server's own pointer and keyboard.
#include "core/app_paths.h"
#include "core/json_file.h"
#include "model/export_folder.h"
#include "model/ps_config.h"
#include "peers_for_generation.h"
#include "platform/startup_trace.h"
#include "sim_scene.h"
#include "support/test_support.h"
#include "trace_file.h"
#include "x11_drive.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace {

// The main window as a real process on the X server, pointed at the peers and tracing into
// `trace`; its log stays in its output, for a failure's message.
struct MainWindowOnX11 {
    QProcess process;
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
    ~MainWindowOnX11()
    {
        process.kill();
        process.waitForFinished();
    }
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

} // namespace

// Expand chosen by its hot key and generate in the main panel export the selection and open
// window 60 on it; there the guide is walked, the frame's right handle dragged past the picture,
// and a generation sends the expand size and the three pictures to the engine and heads the
// history; insert grows the document and lays the result exactly over the frame, and the window
// gets out of the way.
TEST(WindowProcessesX11, expandFromTheMainPanel_generatesInWindow60_andPlacesTheResultOverItsFrame)
{
    if (!x11Usable())
        GTEST_SKIP() << "needs an X server and xdotool";
    ASSERT_TRUE(windowManagerServes()) << noWindowManager;
    // A small picture whose selection lies near its right edge: a frame widened to the right
    // reaches past the canvas.
    const QSize canvas(480, 360);
    PeersForGeneration peers(SimScene::single(canvas, QRect(150, 60, 320, 240)));
    BackendForStart::storeToken(BackendDouble::demoUser().token);
    TraceFile trace;
    MainWindowOnX11 main(trace, peers.settings());
    const qint64 mainPid = main.pid();
    auto fromMain = [mainPid](const std::function<bool(const Json &)> &also) {
        return [mainPid, also](const Json &r) { return r.value("pid", qint64(0)) == mainPid && also(r); };
    };

    // The panel, connected to the engine; expand by its hot key.
    const auto connected = trace.waitFor("mainPanel", fromMain([](const Json &r) { return r.value("connected", false); }), 60000);
    ASSERT_TRUE(connected) << main.log();
    const qulonglong mainNative = (*connected)["nativeWindow"].get<qulonglong>();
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
    shot("1-main-panel");

    // Generate exports the selection and opens window 60 on it.
    ASSERT_TRUE(clickIn(mainNative, (*expand)["generate"]));
    auto fromCrop = [mainPid](const std::function<bool(const Json &)> &also) {
        return [mainPid, also](const Json &r) { return r.value("pid", qint64(0)) != mainPid && also(r); };
    };
    auto shows = [](const char *control) {
        return [control](const Json &r) { return r["controls"].contains(control); };
    };
    // First use: the window opens with its guide over the picture and the frame.
    const auto opened = trace.waitFor("cropWindow", fromCrop([&](const Json &r) {
        return r.value("inited", false) && shows("rightHandle")(r) && shows("guideButton")(r);
    }), 60000);
    ASSERT_TRUE(opened) << main.log() << notices(trace);
    const qint64 cropPid = (*opened)["pid"].get<qint64>();
    const qulonglong cropNative = (*opened)["nativeWindow"].get<qulonglong>();
    auto crop = [cropPid](const std::function<bool(const Json &)> &also) {
        return [cropPid, also](const Json &r) { return r.value("pid", qint64(0)) == cropPid && also(r); };
    };
    EXPECT_TRUE(trace.waitFor("windowEvent", crop([](const Json &r) { return r.value("windowId", -1) == 60; })));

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
        return r.value("ms", 0.0) > before && !r["frame"].is_null()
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
    ASSERT_TRUE(generated) << main.log() << notices(trace);
    shot("4-result");
    const Json history = expandHistory();
    ASSERT_EQ(history["list"].size(), 1u) << history.dump();
    const QString pid = QString::fromStdString(history["list"][0]["pid"].get<std::string>());
    const QString folder = ExportFolder::getOutputFolder(pid);
    const PSConfig config = ExportFolder::getPSConfig(folder + ExportFolder::configFile).config.value_or(PSConfig());
    // The export is the simulator's selection.
    EXPECT_EQ(config.bounds, (QList<double>{150, 60, 470, 300}));
    const QList<Json> bodies = peers.sd.bodies(QStringLiteral("/sdapi/v1/txt2img"));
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
    ASSERT_TRUE(peers.photoshop->waitIdle(30000));
    const SimPhotoshop after = peers.photoshop->snapshot();
    ASSERT_TRUE(after.active());
    expectPlacedOverTheFrame(*after.active(), QSizeF(canvas), frameInDocument(config, frame, picture),
                             QStringLiteral("Pixvane ") + pid, folder + ExportFolder::aiFile);
}
