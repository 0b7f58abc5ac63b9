#include "expand_fixture.h"

#include "core/rect_extension.h"
#include "engine/ai_utils.h"
#include "expand/edit_data.h"
#include "platform/screen_adapter2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using ExpandFixture::laidOut;

namespace {

constexpr double tolerance = 1e-3;

void expectRect(const QRectF &actual, const QRectF &expected, const char *what)
{
    SCOPED_TRACE(what);
    EXPECT_NEAR(actual.left(), expected.left(), tolerance);
    EXPECT_NEAR(actual.top(), expected.top(), tolerance);
    EXPECT_NEAR(actual.width(), expected.width(), tolerance);
    EXPECT_NEAR(actual.height(), expected.height(), tolerance);
}

void expectSize(const QSizeF &actual, const QSizeF &expected)
{
    EXPECT_NEAR(actual.width(), expected.width(), tolerance);
    EXPECT_NEAR(actual.height(), expected.height(), tolerance);
}

struct LayoutCase {
    QSizeF picture;
    QSizeF editor;
    QRectF frame;
    QSizeF output;
    double zoom;
};

class EditDataLayout : public ::testing::TestWithParam<LayoutCase> {};

// The picture stands at its own pixels in the largest frame that fits the editor, grown to 30 %
// or shrunk to 80 % of the frame where it is too small or too large, and the frame then fits it.
TEST_P(EditDataLayout, theFrameFitsThePictureAtItsPixelSize_zoomingOutWhereTheFrameOutgrowsTheEditor)
{
    const LayoutCase c = GetParam();
    const ExpandFixture::Editor editor = laidOut(c.picture, c.editor);
    const EditData &data = *editor.data;
    EXPECT_DOUBLE_EQ(data.margin(), ExpandFixture::margin);
    ASSERT_TRUE(data.hasFrame());
    expectRect(*data.cropRect, c.frame, "frame");
    expectSize(data.getOutImgSize(), c.output);
    EXPECT_NEAR(data.zoom, c.zoom, 1e-5);
    // The frame stays centred on the first frame.
    EXPECT_NEAR(data.cropRect->center().x(), data.oriCropRect.center().x(), 1e-9);
    EXPECT_NEAR(data.cropRect->center().y(), data.oriCropRect.center().y(), 1e-9);
    EXPECT_TRUE(editor.toasts->isEmpty()) << editor.toasts->join('|').toStdString();
    // Nothing left to fill unless a side of the picture was cut at 2048 output pixels.
    if (c.output.width() < EditData::maxPx && c.output.height() < EditData::maxPx) {
        EXPECT_TRUE(RectExtension::isEqualApproximation(*data.cropRect, data.imgRect));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, EditDataLayout,
    ::testing::Values(
        LayoutCase{{100, 100}, ExpandFixture::wideEditor, {360, 210, 180, 180}, {409.6, 409.6}, 1.0},
        LayoutCase{{1024, 768}, ExpandFixture::wideEditor, {225, 131.25, 450, 337.5}, {1024, 768}, 1.0},
        LayoutCase{{2000, 2000}, ExpandFixture::wideEditor, {150, 0, 600, 600}, {2000, 2000}, 0.682667},
        LayoutCase{{3000, 1000}, ExpandFixture::wideEditor, {90, 180, 720, 240}, {1638.4, 546.133}, 1.0},
        LayoutCase{{4000, 3000}, ExpandFixture::wideEditor, {130, 60, 640, 480}, {1456.356, 1092.267}, 1.0},
        LayoutCase{{2600, 1750}, ExpandFixture::wideEditor, {98.914, 0, 702.171, 600}, {2048, 1750}, 0.780190},
        LayoutCase{{2000, 1000}, ExpandFixture::tallEditor, {0, 300, 600, 300}, {2000, 1000}, 0.682667}));

TEST(EditData, aPictureWiderThanTheLargestOutputReachesPastTheFramesSides)
{
    const ExpandFixture::Editor editor = laidOut({2600, 1750});
    const EditData &data = *editor.data;
    EXPECT_LT(data.imgRect.left(), data.cropRect->left());
    EXPECT_GT(data.imgRect.right(), data.cropRect->right());
    EXPECT_NEAR(data.imgRect.height(), data.cropRect->height(), tolerance);
}

struct UnusableCase {
    const char *name;
    QList<double> picture;
    QSizeF editor;
};

class EditDataUnusableLayout : public ::testing::TestWithParam<UnusableCase> {};

// Geometry that is not a number would stick through every later step: no frame instead, so the
// window refuses to generate, and a later layout with usable sizes works.
TEST_P(EditDataUnusableLayout, makesNoFrame_untilALayoutWithUsableSizes)
{
    const UnusableCase c = GetParam();
    ScreenAdapter2::resetForTests();
    EditData data;
    data.psConfig.size = c.picture;
    data.initSize(c.editor);
    EXPECT_FALSE(data.hasFrame());
    EXPECT_EQ(data.getOutImgSize(), QSizeF(0, 0));
    EXPECT_FALSE(data.setTargetSize(500, 500));
    // The same sizes would fail again: the editor does not try them again, but another size of
    // the editor or another picture it does.
    EXPECT_FALSE(data.checkNeedResetSize(c.editor.width(), c.editor.height()));
    EXPECT_TRUE(data.checkNeedResetSize(c.editor.width() + 0.5, c.editor.height()));
    data.psConfig.size = {800, 600};
    EXPECT_TRUE(data.checkNeedResetSize(c.editor.width(), c.editor.height()));

    data.initSize(ExpandFixture::wideEditor);
    ASSERT_TRUE(data.hasFrame());
    expectSize(data.getOutImgSize(), {800, 600});
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, EditDataUnusableLayout,
    ::testing::Values(UnusableCase{"editorOfNothing", {1024, 768}, {0, 0}},
                      UnusableCase{"editorSmallerThanItsMargins", {1024, 768}, {60, 600}},
                      UnusableCase{"pictureWidthZero", {0, 768}, ExpandFixture::wideEditor},
                      UnusableCase{"pictureHeightNegative", {1024, -5}, ExpandFixture::wideEditor},
                      UnusableCase{"pictureSideNotANumber",
                                   {std::numeric_limits<double>::quiet_NaN(), 768}, ExpandFixture::wideEditor},
                      UnusableCase{"pictureSideInfinite",
                                   {std::numeric_limits<double>::infinity(), 768}, ExpandFixture::wideEditor},
                      UnusableCase{"pictureWithoutSize", {}, ExpandFixture::wideEditor},
                      UnusableCase{"pictureOfExtremeProportions", {1e300, 1e-300}, ExpandFixture::wideEditor}),
    [](const auto &info) { return std::string(info.param.name); });

struct DragCase {
    const char *name;
    AnchorType anchor;
    QPointF displacement;
    QRectF frame;   // negative width: not checked
    QSizeF output;
};

class EditDataFrameDrag : public ::testing::TestWithParam<DragCase> {};

// From the 1024 x 768 layout, frame (225, 131.25) 450 x 337.5: each side stays within 10 and 2048
// output pixels, the opposite edge holds during the drag, and the end re-centres the frame.
TEST_P(EditDataFrameDrag, movesTheHandlesEdges_withinTheLimits_andReCentresAtTheEnd)
{
    const DragCase c = GetParam();
    const ExpandFixture::Editor editor = laidOut({1024, 768});
    EditData &data = *editor.data;
    const QRectF start = *data.cropRect;
    data.onCropDragStart(c.anchor, QPointF(400, 300));
    data.moveUpdate(c.anchor, c.displacement);
    // During the drag the edges opposite the handle's stay put.
    if (!Anchors::movesLeft(c.anchor)) {
        EXPECT_DOUBLE_EQ(data.cropRect->left(), start.left());
    }
    if (!Anchors::movesRight(c.anchor)) {
        EXPECT_DOUBLE_EQ(data.cropRect->right(), start.right());
    }
    if (!Anchors::movesTop(c.anchor)) {
        EXPECT_DOUBLE_EQ(data.cropRect->top(), start.top());
    }
    if (!Anchors::movesBottom(c.anchor)) {
        EXPECT_DOUBLE_EQ(data.cropRect->bottom(), start.bottom());
    }
    EXPECT_EQ(*editor.redraws, 1);

    data.onCropDragEnd();
    if (c.frame.width() >= 0)
        expectRect(*data.cropRect, c.frame, "frame");
    expectSize(data.getOutImgSize(), c.output);
    EXPECT_NEAR(data.cropRect->center().x(), 450, 1e-9);
    EXPECT_NEAR(data.cropRect->center().y(), 300, 1e-9);
    EXPECT_FALSE(data.dragAnchor || data.dragOriginOffset || data.dragOriginCropRect);
    // The picture's centre is still inside the frame.
    EXPECT_TRUE(data.cropRect->adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(data.imgRect.center()));
}

INSTANTIATE_TEST_SUITE_P(
    Handles, EditDataFrameDrag,
    ::testing::Values(
        DragCase{"leftOutward", AnchorType::left, {-100, 0}, {175, 131.25, 550, 337.5}, {1251.556, 768}},
        DragCase{"leftFarInward", AnchorType::left, {10000, 0}, {-1, 0, -1, 0}, {10, 768}},
        DragCase{"leftFarOutward", AnchorType::left, {-10000, 0}, {0, 131.25, 900, 337.5}, {2048, 768}},
        DragCase{"topOutward", AnchorType::top, {0, -200}, {225, 31.25, 450, 537.5}, {1024, 1223.111}},
        DragCase{"leftTopBarMovesLeftAndTop", AnchorType::leftTop1, {-50, -40}, {200, 111.25, 500, 377.5},
                 {1137.778, 859.022}},
        DragCase{"rightBottomBarMovesRightAndBottom", AnchorType::rightBottom2, {50, 40}, {200, 111.25, 500, 377.5},
                 {1137.778, 859.022}},
        DragCase{"bottomFarOutwardZoomsOut", AnchorType::bottom, {0, 10000}, {-1, 0, -1, 0}, {1024, 2048}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(EditData, aDragStepFromAnotherHandle_isIgnored_andAnUnchangedFrameAsksNoRedraw)
{
    const ExpandFixture::Editor editor = laidOut({1024, 768});
    EditData &data = *editor.data;
    const QRectF start = *data.cropRect;
    data.onCropDragStart(AnchorType::left, {});
    data.moveUpdate(AnchorType::right, {80, 0});
    EXPECT_EQ(*data.cropRect, start);
    data.moveUpdate(AnchorType::left, {0, 55});  // along the edge: no change
    EXPECT_EQ(*data.cropRect, start);
    EXPECT_EQ(*editor.redraws, 0);
}

TEST(EditData, aFrameTallerThanTheEditor_zoomsTheViewOut_andTheOutputKeepsItsPixels)
{
    const ExpandFixture::Editor editor = laidOut({1024, 768});
    EditData &data = *editor.data;
    const QRectF picture = data.imgRect;
    data.onCropDragStart(AnchorType::bottom, {});
    data.moveUpdate(AnchorType::bottom, {0, 10000});
    data.onCropDragEnd();
    // 2048 px tall is 900 units at zoom 1: shown 600 tall, zoomed by 2/3, the picture with it.
    EXPECT_NEAR(data.zoom, 600.0 / 900.0, 1e-9);
    EXPECT_NEAR(data.cropRect->height(), 600, 1e-9);
    EXPECT_NEAR(data.imgRect.width(), picture.width() * 2 / 3, 1e-9);
    EXPECT_NEAR(data.convertUIToPx(data.imgRect.width()), 1024, 1e-6);
    EXPECT_NEAR(data.maxUISize(), 600, 1e-9);
}

TEST(EditData, setTargetSize_clampsToTheLimits_withAToastPerLimitCrossed)
{
    const ExpandFixture::Editor editor = laidOut({1024, 768});
    EditData &data = *editor.data;
    EXPECT_TRUE(data.setTargetSize(5, 3000));
    EXPECT_EQ(*editor.toasts, (QStringList{QStringLiteral("允许的最大扩图范围为 2048.0"),
                                           QStringLiteral("允许的最小扩图范围为 10.0")}));
    expectSize(data.getOutImgSize(), {10, 2048});
    EXPECT_NEAR(data.cropRect->center().y(), 300, 1e-9);

    editor.toasts->clear();
    const QSizeF out = data.getOutImgSize();
    EXPECT_FALSE(data.setTargetSize(out.width(), out.height()));
    EXPECT_TRUE(editor.toasts->isEmpty());
}

TEST(EditData, aMovedPictureKeepsItsCentreInsideTheFrame)
{
    const ExpandFixture::Editor editor = laidOut({1024, 768});
    EditData &data = *editor.data;
    data.setTargetSize(2048, 1536);
    const QRectF frame = *data.cropRect;
    data.onImgMoveStart({300, 300});
    data.onImgMove(*data.imgDragOriginRect, {-5000, 7000});
    EXPECT_DOUBLE_EQ(data.imgRect.center().x(), frame.left());
    EXPECT_DOUBLE_EQ(data.imgRect.center().y(), frame.bottom());
    data.onImgMove(*data.imgDragOriginRect, {30, -20});
    EXPECT_NEAR(data.imgRect.center().x(), frame.center().x() + 30, 1e-9);
    EXPECT_NEAR(data.imgRect.center().y(), frame.center().y() - 20, 1e-9);
    data.onImgMoveEnd();
    EXPECT_FALSE(data.imgDragOriginOffset || data.imgDragOriginRect);
}

struct CornerCase {
    AnchorType corner;
    QPointF fixedAlignment;  // the opposite corner, as RectExtension's alignment
    QPointF outward;         // a pointer direction away from the picture
};

class EditDataCornerScaling : public ::testing::TestWithParam<CornerCase> {};

// Outward beyond the line through the corner grows the picture, inward shrinks it, and the
// opposite corner stays; under 10 output pixels on the shorter side a step is refused.
TEST_P(EditDataCornerScaling, pointerTravelScalesAboutTheOppositeCorner_downToTenPixels)
{
    const CornerCase c = GetParam();
    const ExpandFixture::Editor editor = laidOut({1024, 768});
    EditData &data = *editor.data;
    const QRectF start = data.imgRect;
    const auto fixedPoint = [&](const QRectF &r) {
        return QPointF(r.center().x() + c.fixedAlignment.x() * r.width() / 2,
                       r.center().y() + c.fixedAlignment.y() * r.height() / 2);
    };
    const QPointF fixed = fixedPoint(start);
    data.onImgDragScaleStart(c.corner);
    // The hit box's own origin is the corner less half its side; a pointer at the box's centre
    // stands on the corner.
    const double half = data.cornerRadius + 2;
    const QPointF onCorner(half, half);

    const double grow = data.scaleStep(onCorner + c.outward * 60, 60);
    EXPECT_GT(grow, 0);
    // 600 units of travel times the picture's share of the first frame's height is a factor of 1.
    EXPECT_NEAR(std::fabs(grow), 60 / ((start.height() / data.oriCropRect.height()) * 600), 1e-9);
    data.onImgDragScaleUpdate(grow);
    EXPECT_GT(data.imgRect.width(), start.width());
    EXPECT_NEAR(fixedPoint(data.imgRect).x(), fixed.x(), 1e-9);
    EXPECT_NEAR(fixedPoint(data.imgRect).y(), fixed.y(), 1e-9);

    const double shrink = data.scaleStep(onCorner - c.outward * 5, 5);
    EXPECT_LT(shrink, 0);
    for (int i = 0; i < 200; ++i)
        data.onImgDragScaleUpdate(shrink);
    EXPECT_EQ(editor.toasts->value(0), QStringLiteral("已经缩放到最小了"));
    const double shortest = data.convertUIToPx(std::min(data.imgRect.width(), data.imgRect.height()));
    EXPECT_GE(shortest, EditData::minPx);
    EXPECT_LT(shortest, EditData::minPx * 2);
    EXPECT_NEAR(fixedPoint(data.imgRect).x(), fixed.x(), 1e-9);

    data.onImgDragScaleEnd();
    EXPECT_FALSE(data.scaleAnchor || data.scaleOriginRect);
    EXPECT_EQ(data.imgRectTempScale, 0.0);
    EXPECT_TRUE(data.cropRect->contains(data.imgRect.center()));
}

INSTANTIATE_TEST_SUITE_P(Corners, EditDataCornerScaling,
                         ::testing::Values(CornerCase{AnchorType::leftTop, {1, 1}, {-1, -1}},
                                           CornerCase{AnchorType::rightTop, {-1, 1}, {1, -1}},
                                           CornerCase{AnchorType::rightBottom, {-1, -1}, {1, 1}},
                                           CornerCase{AnchorType::leftBottom, {1, -1}, {-1, 1}}));

TEST(EditData, growingFromACornerHasNoUpperLimit)
{
    const ExpandFixture::Editor editor = laidOut({1024, 768});
    EditData &data = *editor.data;
    data.onImgDragScaleStart(AnchorType::rightBottom);
    data.onImgDragScaleUpdate(999);
    EXPECT_NEAR(data.imgRect.width(), 450 * 1000, 1e-6);
    EXPECT_TRUE(editor.toasts->isEmpty());
}

struct HandleCase {
    AnchorType anchor;
    QRectF bar;  // editor coordinates for the frame (100, 50) 200 x 100 at display scale 1
};

class EditDataHandleGeometry : public ::testing::TestWithParam<HandleCase> {};

// Bars of 24 x 5.6 units (sd(30) by sd(7)) centred on the frame lines; each corner an L of two.
TEST_P(EditDataHandleGeometry, eachBarLiesOnTheFrameLine)
{
    const ExpandFixture::Editor editor = laidOut({1024, 768});
    EditData &data = *editor.data;
    data.cropRect = QRectF(100, 50, 200, 100);
    expectRect(data.getGestureRect(GetParam().anchor), GetParam().bar, "bar");
}

// m = 32.8, so the frame lies at (132.8, 82.8) to (332.8, 182.8) in the editor; W = 24, H = 5.6.
INSTANTIATE_TEST_SUITE_P(
    Bars, EditDataHandleGeometry,
    ::testing::Values(HandleCase{AnchorType::left, {130.0, 120.8, 5.6, 24}},
                      HandleCase{AnchorType::right, {330.0, 120.8, 5.6, 24}},
                      HandleCase{AnchorType::top, {220.8, 80.0, 24, 5.6}},
                      HandleCase{AnchorType::bottom, {220.8, 180.0, 24, 5.6}},
                      HandleCase{AnchorType::leftTop1, {130.0, 80.0, 24, 5.6}},
                      HandleCase{AnchorType::leftTop2, {130.0, 80.0, 5.6, 24}},
                      HandleCase{AnchorType::rightTop1, {311.6, 80.0, 24, 5.6}},
                      HandleCase{AnchorType::rightTop2, {330.0, 80.0, 5.6, 24}},
                      HandleCase{AnchorType::leftBottom1, {130.0, 180.0, 24, 5.6}},
                      HandleCase{AnchorType::leftBottom2, {130.0, 161.6, 5.6, 24}},
                      HandleCase{AnchorType::rightBottom1, {311.6, 180.0, 24, 5.6}},
                      HandleCase{AnchorType::rightBottom2, {330.0, 161.6, 5.6, 24}},
                      HandleCase{AnchorType::leftTop, {}},
                      HandleCase{AnchorType::center, {}}));

TEST(EditData, pictureCornerSquaresAndGuideBands_areInEditorCoordinates)
{
    const ExpandFixture::Editor editor = laidOut({1024, 768});
    EditData &data = *editor.data;
    data.cropRect = QRectF(100, 50, 200, 100);
    data.imgRect = QRectF(120, 60, 80, 40);
    // Squares of side 2 x sd(3) = 4.8 on the corners, shifted by the margin.
    expectRect(data.GetImageGestureRect(AnchorType::leftTop), {150.4, 90.4, 4.8, 4.8}, "leftTop");
    expectRect(data.GetImageGestureRect(AnchorType::rightTop), {230.4, 90.4, 4.8, 4.8}, "rightTop");
    expectRect(data.GetImageGestureRect(AnchorType::rightBottom), {230.4, 130.4, 4.8, 4.8}, "rightBottom");
    expectRect(data.GetImageGestureRect(AnchorType::leftBottom), {150.4, 130.4, 4.8, 4.8}, "leftBottom");

    const double width = ExpandFixture::wideEditor.width();
    // Step 0 highlights the picture; later steps the frame grown by half a bar's thickness.
    expectRect(data.getRectOut(0, 0), {152.8, 92.8, 80, 40}, "picture hole");
    expectRect(data.getRectOut(1, 0), {0, 0, width, 92.8}, "above");
    expectRect(data.getRectOut(2, 0), {0, 132.8, width, 100000}, "below");
    expectRect(data.getRectOut(3, 0), {0, 92.8, 152.8, 40}, "left");
    expectRect(data.getRectOut(4, 0), {232.8, 92.8, width - 232.8, 40}, "right");
    expectRect(data.getRectOut(0, 2), {130.0, 80.0, 205.6, 105.6}, "frame hole");
    expectRect(data.getRectOut(3, 2), {0, 80.0, 130.0, 105.6}, "left of frame");
    EXPECT_TRUE(data.getRectOut(5, 0).isNull());
}

// A picture the layout leaves at its own pixels goes to the engine at the size its own pixels
// give, in every editor: the unit conversions' noise (1023.9999999999999 for 1024) never turns
// into 8 more rows of the engine's size, rounded up to a multiple of 8.
TEST(EditData, theEngineSizeOfAnUnscaledPicture_doesNotDependOnTheEditorsSize)
{
    struct Case {
        QSizeF picture;
        QSizeF engine;
    };
    const Case cases[] = {{{1024, 768}, {1024, 768}}, {{1920, 1080}, {1024, 576}}, {{800, 1200}, {688, 1024}}};
    for (const Case &c : cases) {
        for (int step = 0; step < 1000; ++step) {
            const double width = 900 + step / 10.0;
            const QSizeF editor(width, 517.9 + std::fmod(step * 0.37, 200));
            const ExpandFixture::Editor laid = laidOut(c.picture, editor);
            ASSERT_TRUE(laid.data->hasFrame());
            const QSizeF out = laid.data->getOutImgSize();
            ASSERT_NEAR(out.width(), c.picture.width(), 1e-6) << editor.width() << " x " << editor.height();
            ASSERT_EQ(AIUtils::adapterAISizeOther(out), c.engine)
                << c.picture.width() << " x " << c.picture.height() << " in " << editor.width() << " x " << editor.height();
        }
    }
    const ExpandFixture::Editor reported = laidOut({1024, 768}, {926.7, 517.9});
    EXPECT_EQ(AIUtils::adapterAISizeOther(reported.data->getOutImgSize()), QSizeF(1024, 768));
}

TEST(EditData, aNewEditorSizeForgetsTheFrame_butNotWhileTheWindowIsResized)
{
    const ExpandFixture::Editor editor = laidOut({1024, 768});
    EditData &data = *editor.data;
    const QSizeF size = ExpandFixture::wideEditor;
    EXPECT_FALSE(data.checkNeedResetSize(size.width(), size.height()));
    data.resizing = 1;
    EXPECT_FALSE(data.checkNeedResetSize(800, 500));
    EXPECT_TRUE(data.hasFrame());
    data.resizing = 0;
    EXPECT_TRUE(data.checkNeedResetSize(800, 500));
    EXPECT_FALSE(data.hasFrame());
    data.initSize({800, 500});
    ASSERT_TRUE(data.hasFrame());
    expectSize(data.getOutImgSize(), {1024, 768});
    EXPECT_EQ(data.canvasSize, QSizeF(800, 500));
}

} // namespace
