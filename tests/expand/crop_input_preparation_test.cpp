/*
 * Checks how the input of an expand generation is prepared from an edited frame: the cut's size,
 * the recorded geometry, the saved configuration, and the mask and extended pictures in the export
 * folder. The fixture writes a picture of four coloured quadrants as the exported file and lays an
 * editor out for it; a test then changes the frame or the picture and runs the preparation. That
 * is a coroutine with timed waits and worker threads, so it is driven by a virtual clock in short
 * turns. Results are read from the outcome, from the files on disk and from the recorded toasts
 * and previews. The last two tests use the capture scene directly, without files or clock.
 */
#include "expand_fixture.h"

#include "core/json.h"
#include "expand/crop_input_preparation.h"
#include "expand/get_crop_frame_ui_capture.h"
#include "model/ai_params_entity.h"
#include "model/export_folder.h"

#include "support/test_support.h"
#include "support/virtual_timer_service.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

namespace {

using ExpandFixture::channelDistance;

// JPEG at quality 100 keeps flat colours within a few steps.
constexpr int jpegSlack = 6;

// Brightness, which JPEG keeps at every pixel; its colour is shared by pixel pairs and blurred
// across an edge when read back.
int luma(QRgb colour)
{
    // The weights add up to 1000, so white gives 255 and black 0; pure red gives 76245 / 1000, cut
    // to 76. Alpha plays no part.
    return (299 * qRed(colour) + 587 * qGreen(colour) + 114 * qBlue(colour)) / 1000;
}

// GoogleTest builds a new fixture object for each test, so the recorded toasts and previews start
// empty.
class CropInputPreparationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installed before any preparation starts, so that its waits run on this clock and
        // finish() can move them along.
        clock.install();
        AIParamsEntity generation;
        generation.pid = QStringLiteral("1700000000000");
        generation.operateKey = AIOperateKey::expand_pic;
        params = Params::forGeneration(generation, ExportFolder::pathFor(TestSupport::dataDir(), generation.pid));
        // exported() saves into this folder and QImage::save() creates no directories, so it has
        // to exist first.
        QDir().mkpath(params.outputFolder);
        // Only a starting value: the outcome carries the cut's real size here, such as 1024 by
        // 628.
        config.size_ai = {1024, 768};
        config.type = QStringLiteral("expand");
    }

    // The exported picture, and the editor laid out for it.
    ExpandFixture::Editor exported(int width, int height)
    {
        // Saved as PNG, which loses nothing, so any colour difference a test measures comes from
        // the files the preparation writes. The format is named outright and does not depend on
        // the file name's suffix.
        ExpandFixture::quadrants(width, height).save(file(params.origin_file_name), "png");
        config.size = {double(width), double(height)};
        ExpandFixture::Editor editor = ExpandFixture::laidOut({double(width), double(height)});
        editor.data->psConfig = config;
        return editor;
    }

    // Joins the two without adding a separator.
    QString file(const QString &name) const { return params.outputFolder + name; }
    // Gives a null image of size 0 by 0 when the file is missing or does not decode; compare the
    // size before reading pixels.
    QImage picture(const QString &name) const { return QImageReader(file(name)).read(); }

    CropInputPreparation::Collaborators collaborators()
    {
        // Both callbacks capture the fixture, so a task must not call them after its test has
        // ended. The last value is the text shown when there is no frame to capture.
        return {[this](const QString &text) { toasts.append(text); },
                [this](const QString &path) { previews.append(path); }, QStringLiteral("no frame")};
    }

    // Runs the preparation, moving the clock through its waits.
    CropInputPreparation::Outcome prepare(const EditData &geometry)
    {
        return finish(CropInputPreparation::run(geometry, params, config, collaborators()));
    }

    CropInputPreparation::Outcome finish(QCoro::Task<CropInputPreparation::Outcome> task)
    {
        // Stays empty until the task has finished, which is what ends the loop below.
        std::optional<CropInputPreparation::Outcome> outcome;
        // A coroutine lambda keeps its captures in the closure object, not in the coroutine frame.
        // The closure therefore needs a name that outlives the run; calling a temporary would
        // leave the reference to outcome dangling after the first suspension.
        auto waiter = [&]() -> QCoro::Task<> { outcome.emplace(co_await task); };
        auto running = waiter();
        // The pictures are made on worker threads: each turn gives them real time too.
        for (int turn = 0; turn < 200 && !outcome; ++turn) {
            // At most 200 turns, so a task that never finishes fails the expectation below and
            // does not hang the test run.
            clock.advance(100);
            TestSupport::waitUntil([&] { return outcome.has_value(); }, 50);
        }
        EXPECT_TRUE(outcome.has_value());
        return outcome.value_or(CropInputPreparation::Outcome{});
    }

    VirtualTimerService clock;
    Params params;
    PSConfig config;
    QStringList toasts;
    QStringList previews;
};

// The picture is shown 450 units wide, and pulling the left edge out by 100 makes the frame 550.
// In output pixels that is 1024 * 550 / 450 = 1251.556, so the zoom to 1024 engine pixels is 450 /
// 550 = 0.818182.
TEST_F(CropInputPreparationTest, aWiderFrame_givesTheCutAtTheAiSize_itsGeometry_andTheWidenedMaskAndPicture)
{
    ExpandFixture::Editor editor = exported(1024, 768);
    EditData &data = *editor.data;
    data.onCropDragStart(AnchorType::left, {});
    data.moveUpdate(AnchorType::left, {-100, 0});
    data.onCropDragEnd();

    const CropInputPreparation::Outcome outcome = prepare(data);
    ASSERT_TRUE(outcome.ok()) << outcome.failure.toStdString();
    const PSConfig &saved = *outcome.config;
    // 768 * 0.818182 = 628.36, rounded to 628 rows. The files are 632 high, the next multiple of
    // 8, so size_ai is the cut and size_expend the padded picture.
    EXPECT_EQ(saved.size_ai, (QList<double>{1024, 628}));
    EXPECT_EQ(saved.size_expend, (QList<double>{1024, 632}));
    EXPECT_NEAR(saved.zoom, 0.818182, 1e-6);
    const Json &extra = saved.extraData;
    // The picture's centre as a fraction of the frame: (100 + 225) / 550 across, and still the
    // middle down.
    EXPECT_NEAR(extra["anchor"][0].get<double>(), 0.590909, 1e-6);
    EXPECT_NEAR(extra["anchor"][1].get<double>(), 0.5, 1e-9);
    // The frame's centre moved left by 50 units, which is 50 * 1024 / 450 = 113.778 output pixels.
    EXPECT_NEAR(extra["offset"][0].get<double>(), -113.778, 1e-3);
    EXPECT_NEAR(extra["offset"][1].get<double>(), 0, 1e-9);
    EXPECT_DOUBLE_EQ(extra["scale"].get<double>(), 1.0);
    EXPECT_EQ(extra["fixScale"], Json(1));
    // A JSON 1 also compares equal to 1.0, so the check above would not notice a change to a
    // floating-point value.
    EXPECT_TRUE(extra["fixScale"].is_number_integer());
    // The frame itself, unrounded: its long side is the engine's 1024 pixels, its height the
    // picture's 768 rows, where the capture holds 628 whole engine rows (767.56 output pixels).
    ASSERT_EQ(extra["frame"].size(), 2u);
    EXPECT_NEAR(extra["frame"][0].get<double>() * saved.zoom, 1024, 1e-6);
    EXPECT_NEAR(extra["frame"][1].get<double>(), 768, 1e-6);
    // Everything else of the configuration is carried through, and the file holds what was answered.
    EXPECT_EQ(saved.type, config.type);
    EXPECT_EQ(saved.size, config.size);
    EXPECT_EQ(ExportFolder::getPSConfig(file(params.config_file_name)).config, saved);

    // The picture lies from x = 186 to the cut's right edge, over the cut's whole height.
    const QImage mask = picture(params.mask_file_name);
    const QImage extended = picture(params.extend_file_name);
    ASSERT_EQ(mask.size(), QSize(1024, 632));
    ASSERT_EQ(extended.size(), QSize(1024, 632));
    const QRgb white = 0xFFFFFFFF, black = 0xFF000000, grey = GetCropFrameUICapture::fillGrey;
    struct Probe {
        int x, y;
        QRgb mask, extended;
    };
    // The picture starts at 100 * 1024 / 550 = 186, and its quadrants meet near x = 605, y = 314;
    // the probes keep well away from that cross. Rows 0 to 627 are the cut. Of the four padding
    // rows, 628 and 629 repeat its edge, while 630 and 631 are to be filled.
    const Probe probes[] = {
        {100, 300, white, grey},                               // the area to fill
        {400, 100, black, ExpandFixture::topLeftColour},       // the picture
        {800, 100, black, ExpandFixture::topRightColour},
        {400, 600, black, ExpandFixture::bottomLeftColour},
        {800, 627, black, ExpandFixture::bottomRightColour},   // the cut's last row
        {800, 628, black, ExpandFixture::bottomRightColour},   // its bottom edge, stretched
        {400, 629, black, ExpandFixture::bottomLeftColour},
        {100, 629, white, grey},
        {800, 630, white, grey},                               // below: the fill colour
        {400, 631, white, grey},
    };
    for (const Probe &p : probes) {
        SCOPED_TRACE(testing::Message() << "at " << p.x << "," << p.y);
        EXPECT_LE(channelDistance(mask.pixel(p.x, p.y), p.mask), jpegSlack);
        // Rows 629 and 630 lie on either side of an edge, where blurred colour would exceed the
        // slack although the brightness is right. The mask has no colour to blur, so its channels
        // are compared directly.
        EXPECT_LE(std::abs(luma(extended.pixel(p.x, p.y)) - luma(p.extended)), jpegSlack);
    }

    // All of the picture lies inside the frame: the extend-ori file is the exported file itself.
    QFile original(file(params.origin_file_name)), copy(file(params.extend_ori_file_name));
    // Without this, two files that both failed to open would read as empty and compare equal.
    ASSERT_TRUE(original.open(QIODevice::ReadOnly) && copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), original.readAll());

    EXPECT_EQ(previews, (QStringList{QString(), file(params.extend_file_name)}));
    EXPECT_TRUE(toasts.isEmpty());
}

// The scale is 1024 / 2048 = 0.5, and 1365 * 0.5 = 682.5 rounds up to 683, which is padded to 688,
// the next multiple of 8. The 688 of the test's name is found in size_expend, the 683 in size_ai.
TEST_F(CropInputPreparationTest, aFrameOf2048By1365_givesAnAiSizeOf1024By688_andACutOf1024By683)
{
    ExpandFixture::Editor editor = exported(1024, 768);
    ASSERT_TRUE(editor.data->setTargetSize(2048, 1365));

    const CropInputPreparation::Outcome outcome = prepare(*editor.data);
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome.config->size_expend, (QList<double>{1024, 688}));
    EXPECT_EQ(outcome.config->size_ai, (QList<double>{1024, 683}));
    EXPECT_NEAR(outcome.config->zoom, 0.5, 1e-12);
    EXPECT_EQ(picture(params.mask_file_name).size(), QSize(1024, 688));
    EXPECT_EQ(picture(params.extend_file_name).size(), QSize(1024, 688));
}

TEST_F(CropInputPreparationTest, aPictureHalfOutsideTheFrame_givesItsVisibleHalfAtItsOwnPixels)
{
    ExpandFixture::Editor editor = exported(1024, 768);
    EditData &data = *editor.data;
    data.setTargetSize(2048, 1536);
    // Its centre on the frame's left edge.
    data.onImgMove(data.imgRect, {-10000, 0});

    const CropInputPreparation::Outcome outcome = prepare(data);
    ASSERT_TRUE(outcome.ok());
    EXPECT_NEAR(outcome.config->extraData["anchor"][0].get<double>(), 0, 1e-9);
    EXPECT_NEAR(outcome.config->extraData["anchor"][1].get<double>(), 0.5, 1e-9);
    const QImage visible = picture(params.extend_ori_file_name);
    // The right half of 1024 by 768 in the picture's own pixels, although the frame is captured at
    // half scale. Both probes therefore show right-hand quadrants.
    ASSERT_EQ(visible.size(), QSize(512, 768));
    EXPECT_LE(channelDistance(visible.pixel(100, 100), ExpandFixture::topRightColour), jpegSlack);
    EXPECT_LE(channelDistance(visible.pixel(400, 700), ExpandFixture::bottomRightColour), jpegSlack);
    // The extended picture shows that half at the frame's left.
    const QImage extended = picture(params.extend_file_name);
    // Twenty rows above the middle, so just inside the upper quadrant; at half scale the visible
    // part is only 256 pixels wide, from x = 0.
    EXPECT_LE(channelDistance(extended.pixel(20, outcome.config->size_ai[1] / 2 - 20),
                              ExpandFixture::topRightColour), jpegSlack);
}

TEST_F(CropInputPreparationTest, aPictureTheUserHalved_recordsAScaleOf2)
{
    ExpandFixture::Editor editor = exported(1024, 768);
    EditData &data = *editor.data;
    data.setTargetSize(1600, 1200);
    data.onImgDragScaleStart(AnchorType::center);
    data.onImgDragScaleUpdate(-0.5);
    data.onImgDragScaleEnd();

    const CropInputPreparation::Outcome outcome = prepare(data);
    ASSERT_TRUE(outcome.ok());
    // The scale is the inverse of the size on screen: shown at 0.5, recorded as 1 / 0.5 = 2. The
    // extend-ori file still keeps the full 1024 by 768 pixels.
    EXPECT_NEAR(outcome.config->extraData["scale"].get<double>(), 2.0, 1e-12);
    EXPECT_EQ(picture(params.extend_ori_file_name).size(), QSize(1024, 768));
}

TEST_F(CropInputPreparationTest, theGeometryIsTakenWhenItStarts_soAFrameMovedDuringItsWaitChangesNothing)
{
    ExpandFixture::Editor editor = exported(1024, 768);
    EditData &data = *editor.data;
    // The same frame size as in the dragged case, 1024 * 550 / 450, but centred on the picture,
    // hence the same cut with an anchor of 0.5.
    data.setTargetSize(1251.556, 768);
    auto task = CropInputPreparation::run(data, params, config, collaborators());
    // Lets the task get as far as it can without the clock moving, so that the changes below fall
    // within its wait.
    TestSupport::drainEvents();
    data.setTargetSize(2048, 2048);
    data.onImgMove(data.imgRect, {300, 0});

    const CropInputPreparation::Outcome outcome = finish(std::move(task));
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome.config->size_expend, (QList<double>{1024, 632}));
    EXPECT_EQ(outcome.config->size_ai, (QList<double>{1024, 628}));
    EXPECT_NEAR(outcome.config->extraData["anchor"][0].get<double>(), 0.5, 1e-6);
}

TEST_F(CropInputPreparationTest, aPictureThatDoesNotDecode_stopsTheGenerationWithTheCaptureMessage)
{
    ExpandFixture::Editor editor = exported(1024, 768);
    editor.data->setTargetSize(1400, 900);
    // Overwritten after the editor is laid out, so the geometry is valid and only the decoding can
    // fail.
    QFile broken(file(params.origin_file_name));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("not a picture");
    broken.close();

    const CropInputPreparation::Outcome outcome = prepare(*editor.data);
    EXPECT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.failure, CropInputPreparation::captureFailedText);
    EXPECT_EQ(toasts, QStringList{CropInputPreparation::captureFailedText});
    // A failed capture must leave none of its four files behind, the configuration included.
    for (const QString &name : {params.extend_ori_file_name, params.mask_file_name, params.extend_file_name,
                                params.config_file_name})
        EXPECT_FALSE(QFile::exists(file(name))) << name.toStdString();
}

TEST_F(CropInputPreparationTest, anUnwritableFolder_stopsTheGenerationWithTheCaptureMessage)
{
    ExpandFixture::Editor editor = exported(1024, 768);
    editor.data->setTargetSize(1400, 900);
    // The export folder's files cannot be created: a file stands where the extend-ori file goes,
    // as a folder.
    QDir().mkpath(file(params.extend_ori_file_name) + QStringLiteral("/blocked"));

    const CropInputPreparation::Outcome outcome = prepare(*editor.data);
    EXPECT_FALSE(outcome.ok());
    EXPECT_EQ(toasts, QStringList{CropInputPreparation::captureFailedText});
    EXPECT_FALSE(QFile::exists(file(params.mask_file_name)));
}

TEST_F(CropInputPreparationTest, anEditorWithoutAFrame_refusesWithTheReason_beforeAnythingIsWritten)
{
    // Called for the exported file it writes: the picture is there, and only the missing frame can
    // cause the refusal.
    ExpandFixture::Editor editor = exported(1024, 768);
    EditData data;
    data.psConfig = config;
    data.initSize({0, 0});

    const CropInputPreparation::Outcome outcome = prepare(data);
    EXPECT_FALSE(outcome.ok());
    EXPECT_EQ(toasts, QStringList{QStringLiteral("no frame")});
    // Not even the empty path that opens a normal run is sent, so the frame is checked before the
    // preview is touched.
    EXPECT_TRUE(previews.isEmpty());
    EXPECT_FALSE(QFile::exists(file(params.extend_ori_file_name)));
}

TEST(GetCropFrameUICapture, theCutIsTheFrameAtTheCaptureScale_roundedHalfAwayFromZero)
{
    ExpandFixture::Editor editor = ExpandFixture::laidOut({1024, 768});
    EditData &data = *editor.data;
    data.onCropDragStart(AnchorType::left, {});
    data.moveUpdate(AnchorType::left, {-100, 0});
    data.onCropDragEnd();
    const GetCropFrameUICapture scene(data, 1024.0 / 550.0, true);
    // The frame is 550 by 337.5 units; at 1024 / 550 = 1.8618 its height is 628.36, and the cut
    // keeps 628 whole rows.
    EXPECT_EQ(scene.cut(), QRect(387, 305, 1024, 628));
    EXPECT_NEAR(scene.exactSize().height(), 628.36, 1e-2);
    const QImage cut = scene.render();
    ASSERT_EQ(cut.size(), QSize(1024, 628));
    // With a ratio of 1 the image's size is its real pixel count, whatever the screen's scaling.
    EXPECT_EQ(cut.devicePixelRatio(), 1.0);
}

TEST(GetCropFrameUICapture, aTinyFrameRendersOnlyItsCut_notTheWholeCanvasAtItsScale)
{
    // An 8000 px picture in a frame of 10 output pixels: the capture scale makes the frame 512 px,
    // which would make the whole editor canvas some 112,000 px wide.
    ExpandFixture::Editor editor = ExpandFixture::laidOut({8000, 8000});
    EditData &data = *editor.data;
    ASSERT_TRUE(data.setTargetSize(10, 10));
    const double scale = 512 / data.cropRect->width();
    // Makes sure the case is as extreme as intended; otherwise the small cut below would prove
    // little.
    EXPECT_GT(data.canvasSize.width() * scale, 100000);
    for (const bool mask : {true, false}) {
        const GetCropFrameUICapture scene(data, scale, mask);
        EXPECT_EQ(scene.cut().size(), QSize(512, 512));
        // Of the 8000 px picture, only the few pixels inside the frame are asked for.
        const QRect region = scene.sourceRegion(QSize(8000, 8000));
        // The frame covers about 10 source pixels each way; the bound leaves room for a margin
        // around them.
        EXPECT_LE(region.width(), 80);
        EXPECT_LE(region.height(), 80);
        // Stands for the decoded region: plain red, so the middle of the cut shows whether the
        // part was placed under the frame. The mask must turn the same spot black.
        QImage part(region.size(), QImage::Format_RGB32);
        part.fill(Qt::red);
        // The box has to be worked out from the same full size as the region, or the part would
        // land in the wrong place.
        const QImage cut = scene.render(part, scene.regionBox(region, QSize(8000, 8000)));
        ASSERT_EQ(cut.size(), QSize(512, 512));
        // The frame lies inside the picture: nothing of the background shows.
        EXPECT_EQ(cut.pixel(256, 256), mask ? 0xFF000000u : 0xFFFF0000u);
    }
}

} // namespace
