// The whole expand road on real windows: the real main window, the crop and expand window it opens,
// the plug-in simulator as Photoshop, the Stable Diffusion double as the engine and the backend
// double, driven with the X server's own pointer and keyboard.
#include "core/app_paths.h"
#include "core/json_file.h"
#include "model/export_folder.h"
#include "model/ps_config.h"
#include "peers_for_generation.h"
#include "platform/startup_trace.h"
#include "real_windows.h"
#include "sim_scene.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

QRectF rectOf(const Json &numbers)
{
    return QRectF(numbers[0].get<double>(), numbers[1].get<double>(), numbers[2].get<double>(), numbers[3].get<double>());
}

Json expandHistory()
{
    return JsonFile::read(AppPaths::applicationSupportDir() + QStringLiteral("/Usr/extends_history.json")).value;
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
    LoggedMainWindow main(peers.settings());
    const TraceFile &trace = main.trace;
    const qint64 mainPid = main.pid();
    auto panel = [&](const char *operation) {
        return [&main, operation](const Json &r) {
            return main.fromMain()(r) && r.value("connected", false) && r.value("operation", "") == operation;
        };
    };

    // The panel, connected to the engine; expand by its hot key.
    const auto connected = trace.waitFor("mainPanel", [&](const Json &r) { return main.fromMain()(r) && r.value("connected", false); },
                                         60000);
    ASSERT_TRUE(connected) << main.output.toStdString();
    const qulonglong mainNative = (*connected)["nativeWindow"].get<qulonglong>();
    ASSERT_TRUE(trace.waitFor("windowEvent", windowEvent(0, "focus"), 20000));
    std::optional<Json> expand;
    for (int attempt = 0; attempt < 3 && !expand; ++attempt) {
        ASSERT_TRUE(activate(mainNative));
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+s")});
        expand = trace.waitFor("mainPanel", panel("expand_pic"), 5000);
    }
    ASSERT_TRUE(expand) << "the hot key did not choose expand";
    ASSERT_TRUE((*expand)["generate"].is_array());

    // Generate exports the selection and opens window 60 on it.
    ASSERT_TRUE(tapIn(mainNative, (*expand)["generate"]));
    auto fromCrop = [mainPid](const std::function<bool(const Json &)> &also) {
        return [mainPid, also](const Json &r) { return r.value("pid", qint64(0)) != mainPid && also(r); };
    };
    auto opened = trace.waitFor("cropWindow", fromCrop([](const Json &r) {
        return r.value("inited", false) && !r["controls"]["rightHandle"].is_null();
    }), 60000);
    ASSERT_TRUE(opened) << main.output.toStdString();
    const qint64 cropPid = (*opened)["pid"].get<qint64>();
    const qulonglong cropNative = (*opened)["nativeWindow"].get<qulonglong>();
    ASSERT_TRUE(trace.waitFor("windowEvent", windowEvent(60, "focus"), 20000));
    auto crop = [cropPid](const std::function<bool(const Json &)> &also) {
        return [cropPid, also](const Json &r) { return r.value("pid", qint64(0)) == cropPid && also(r); };
    };

    // The first-use guide, walked to its end with its own button.
    for (int step = 0; step < 4; ++step) {
        const auto now = lastRecord(trace, "cropWindow", crop([](const Json &) { return true; }));
        ASSERT_TRUE(now);
        if (!(*now)["controls"].contains("guideButton"))
            break;
        const int guide = (*now)["guide"].get<int>();
        ASSERT_TRUE(clickUntil(trace, cropNative, (*now)["controls"]["guideButton"], "cropWindow",
                               crop([guide](const Json &r) { return r.value("guide", 0) > guide; })));
    }

    // The frame's right handle dragged outwards, past the picture.
    const auto idle = lastRecord(trace, "cropWindow", crop([](const Json &) { return true; }));
    ASSERT_TRUE(idle);
    ASSERT_FALSE((*idle)["controls"].contains("guideButton")) << "the guide stays";
    ASSERT_TRUE((*idle)["controls"]["rightHandle"].is_array());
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

    // Generate: the engine gets the expand size and the three pictures; the result heads the history.
    before = StartupTrace::nowMs();
    ASSERT_TRUE(settled["controls"]["generate"].is_array());
    ASSERT_TRUE(clickIn(cropNative, settled["controls"]["generate"]));
    const auto generated = trace.waitFor("cropWindow", crop([before](const Json &r) {
        return r.value("ms", 0.0) > before && r.value("result", false) && !r.value("generating", true)
            && r.value("history", 0) == 1;
    }), 120000);
    ASSERT_TRUE(generated) << main.output.toStdString();
    const Json history = expandHistory();
    ASSERT_EQ(history["list"].size(), 1u) << history.dump();
    const QString pid = QString::fromStdString(history["list"][0]["pid"].get<std::string>());
    const QString folder = ExportFolder::getOutputFolder(pid);
    const PSConfig config = ExportFolder::getPSConfig(folder + ExportFolder::configFile).config.value_or(PSConfig());
    // The export is the simulator's selection.
    ASSERT_EQ(config.size.size(), 2);
    EXPECT_EQ(config.size[0], 320);
    EXPECT_EQ(config.size[1], 240);
    const QList<Json> bodies = peers.sd.bodies(QStringLiteral("/sdapi/v1/txt2img"));
    ASSERT_EQ(bodies.size(), 1);
    ASSERT_EQ(config.size_expend.size(), 2);
    EXPECT_GT(config.size_expend[0], config.size[0]);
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
    EXPECT_TRUE(trace.waitFor("windowEvent", [&](const Json &r) {
        return r.value("pid", qint64(0)) == cropPid && windowEvent(60, "minimize", before)(r);
    }, 30000));
    ASSERT_TRUE(peers.photoshop->waitIdle(30000));
    const SimPhotoshop after = peers.photoshop->snapshot();
    ASSERT_TRUE(after.active());
    expectPlacedOverTheFrame(*after.active(), QSizeF(canvas), frameInDocument(config, frame, picture),
                             QStringLiteral("Pixvane ") + pid, folder + ExportFolder::aiFile);
}
