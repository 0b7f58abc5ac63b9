/*
 * Drives the crop frame editor with mouse events and resizes, then checks the model it shares with
 * the test, the calls a fake host counts and the pixels of a grab. Points to press are worked out
 * from the model's current rectangles, so they have to be read again after anything that moves the
 * frame or the picture. The last tests run the layer painter on its own, without a widget.
 */
#include "expand_fixture.h"

#include "expand/get_crop_frame_ui.h"
#include "expand/i_crop_frame_host.h"
#include "expand/ps_image_crop_layer_painter.h"
#include "platform/screen_adapter2.h"

#include "support/test_support.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace {

using ExpandFixture::channelDistance;

// Counts the editor's calls instead of acting on them. The guide is a running sum, so a test that
// follows it sets its own start value before the first event.
class FakeHost : public ICropFrameHost {
public:
    int userGuide() const override { return guide; }
    void addUserGuide(int steps) override { guide += steps; }
    void refresh() override { ++refreshes; }
    void openHelp() override { ++helps; }

    int guide = 4;
    int refreshes = 0;
    int helps = 0;
};

// The editor at a whole-pixel size near the geometry's usual one, with a quadrant picture.
class GetCropFrameUITest : public ::testing::Test {
protected:
    static constexpr int editorW = 966;
    static constexpr int editorH = 666;

    void SetUp() override
    {
        // The display scale is reset and the picture's size set before the editor is resized,
        // because that resize is what lays the model out.
        ScreenAdapter2::resetForTests();
        data = std::make_shared<EditData>();
        data->psConfig.size = {1024, 768};
        QPixmap icon(16, 16);
        icon.fill(Qt::white);
        editor = std::make_unique<GetCropFrameUI>(data, host, icon);
        // Shown (off screen), so each resize reaches the editor at once.
        editor->show();
        editor->resize(editorW, editorH);
        editor->setPreview(ExpandFixture::quadrants(1024, 768));
    }

    // A model laid out like the editor's, for driving by hand.
    EditData twin() const
    {
        // The picture's settings are copied before initSize(), as in SetUp(), so that the twin
        // starts from the same frame as the editor's model.
        EditData model;
        model.psConfig = data->psConfig;
        model.initSize(QSizeF(editorW, editorH));
        return model;
    }

    // Builds the event as Qt would deliver it: a move names no button but has the left one held,
    // and a release has none held any more. sendEvent() returns after the editor has handled it,
    // so the model can be checked on the next line.
    void send(QEvent::Type type, QPointF at, Qt::MouseButton button = Qt::LeftButton)
    {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
        QMouseEvent event(type, at, editor->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button,
                          held, Qt::NoModifier);
        QApplication::sendEvent(editor.get(), &event);
    }

    // Press, move in `steps` equal steps by `by`, release.
    void drag(QPointF from, QPointF by, int steps = 2)
    {
        // Each move is placed relative to the start: a drag by (5, 5) in two steps goes to +2.5
        // and then +5. The cast to double matters, since 1 / 2 in integers would make the first
        // step no move at all.
        send(QEvent::MouseButtonPress, from);
        for (int i = 1; i <= steps; ++i)
            send(QEvent::MouseMove, from + by * (double(i) / steps));
        send(QEvent::MouseButtonRelease, from + by);
    }

    QImage shot() { return editor->grab().toImage(); }

    // Members are destroyed in reverse order, so the editor goes first, while the host and the
    // model it was given still exist. Keep it last.
    FakeHost host;
    std::shared_ptr<EditData> data;
    std::unique_ptr<GetCropFrameUI> editor;
};

TEST_F(GetCropFrameUITest, aResizeLaysTheModelOutOnce_butNotWhileTheWindowIsBeingResized)
{
    ASSERT_TRUE(data->hasFrame());
    EXPECT_EQ(data->canvasSize, QSizeF(editorW, editorH));
    // SetUp() has already caused refreshes, so the count is compared with this value and not with
    // zero.
    const int refreshes = host.refreshes;
    EXPECT_FALSE(editor->relayout());

    // While `resizing` is set the widget changes size but the model keeps its old canvas. The
    // later relayout() catches up, and the single extra refresh shows that the resize itself
    // caused none.
    data->resizing = 1;
    editor->resize(800, 500);
    EXPECT_EQ(data->canvasSize, QSizeF(editorW, editorH));
    data->resizing = 0;
    EXPECT_TRUE(editor->relayout());
    EXPECT_EQ(data->canvasSize, QSizeF(800, 500));
    EXPECT_EQ(host.refreshes, refreshes + 1);
}

// The point is given by name because its coordinates exist only once the fixture has laid the
// model out, long after the parameters are created.
struct HitCase {
    const char *name;
    bool widerFrame;     // the frame grown beyond the picture first
    const char *where;   // which point of the geometry
    std::optional<GetCropFrameUI::Hit> hit;
};

class GetCropFrameUIHits : public GetCropFrameUITest, public ::testing::WithParamInterface<HitCase> {};

// The frame handles lie above the picture's corners, which lie above the picture.
TEST_P(GetCropFrameUIHits, thePressGoesToTheTopmostBox)
{
    const HitCase c = GetParam();
    // 2048 x 1536 is twice the picture each way, with the same proportions, so the frame moves
    // clear of the picture's corners and these can be hit by themselves.
    if (c.widerFrame)
        data->setTargetSize(2048, 1536);
    // Both rectangles are taken after the target size is set, since that changes the layout.
    const QRectF frame = data->toEditor(*data->cropRect);
    const QRectF picture = data->toEditor(data->imgRect);
    const std::map<std::string, QPointF> points{
        {"frameTopLeft", frame.topLeft()},
        {"frameLeftMiddle", QPointF(frame.left(), frame.center().y())},
        {"frameBottomRight", frame.bottomRight()},
        {"pictureTopRight", picture.topRight()},
        {"pictureMiddle", picture.center()},
        {"editorCorner", QPointF(3, 3)},
    };
    // at() throws for a name missing from the map, so a mistyped case fails instead of testing the
    // point (0, 0).
    EXPECT_EQ(editor->hitAt(points.at(c.where)), c.hit);
}

using Kind = GetCropFrameUI::HitKind;
// Before the frame is widened, its corner and the picture's corner share a spot and the frame
// handle has to win. At a frame corner two bars overlap, and the one ending in 2 is expected. The
// function at the end turns the case names into test names, so they must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Points, GetCropFrameUIHits,
    ::testing::Values(
        HitCase{"cornerOverBothBarsAndThePictureCorner", false, "frameTopLeft",
                GetCropFrameUI::Hit{Kind::frameHandle, AnchorType::leftTop2}},
        HitCase{"lastBarOfTheStackWins", false, "frameBottomRight",
                GetCropFrameUI::Hit{Kind::frameHandle, AnchorType::rightBottom2}},
        HitCase{"edgeHandle", false, "frameLeftMiddle", GetCropFrameUI::Hit{Kind::frameHandle, AnchorType::left}},
        HitCase{"pictureCornerInsideAWiderFrame", true, "pictureTopRight",
                GetCropFrameUI::Hit{Kind::pictureCorner, AnchorType::rightTop}},
        HitCase{"picture", true, "pictureMiddle", GetCropFrameUI::Hit{Kind::picture, AnchorType::center}},
        HitCase{"nothing", true, "editorCorner", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(GetCropFrameUITest, aFrameHandleDrag_movesTheFrameAsTheModelsCallsDo_andWalksTheGuideFrom2To4)
{
    host.guide = 2;
    EditData expected = twin();
    const QPointF handle = data->getGestureRect(AnchorType::left).center();
    expected.onCropDragStart(AnchorType::left, handle);
    // The twin gets the whole offset of -100 in one call, while the editor sees moves to -60 and
    // then -100. Equal frames show that the number of moves on the way does not affect the result.
    expected.moveUpdate(AnchorType::left, {-100, 0});

    send(QEvent::MouseButtonPress, handle);
    send(QEvent::MouseMove, handle + QPointF(-60, 0));
    // The first move takes the guide from 2 to 3; it stands at 4 after the release.
    EXPECT_EQ(host.guide, 3);
    send(QEvent::MouseMove, handle + QPointF(-100, 0));
    EXPECT_EQ(*data->cropRect, *expected.cropRect);
    send(QEvent::MouseButtonRelease, handle + QPointF(-100, 0));
    expected.onCropDragEnd();

    EXPECT_EQ(host.guide, 4);
    // Compared again after the release, because onCropDragEnd() may change the layout once more;
    // the picture is included for the same reason.
    EXPECT_EQ(*data->cropRect, *expected.cropRect);
    EXPECT_EQ(data->imgRect, expected.imgRect);
    EXPECT_FALSE(data->dragAnchor.has_value());
}

TEST_F(GetCropFrameUITest, aPictureMove_followsThePointer_andWalksTheGuideFrom0To2)
{
    host.guide = 0;
    data->setTargetSize(2048, 1536);
    const QRectF start = data->imgRect;
    // The wider frame leaves the picture's centre free of handles, so the press takes hold of the
    // picture itself.
    const QPointF inside = data->toEditor(start).center();

    send(QEvent::MouseButtonPress, inside);
    send(QEvent::MouseMove, inside + QPointF(15, 10));
    EXPECT_EQ(host.guide, 1);
    send(QEvent::MouseMove, inside + QPointF(30, 20));
    send(QEvent::MouseButtonRelease, inside + QPointF(30, 20));

    EXPECT_EQ(host.guide, 2);
    // The pointer ends 30 from the press, by way of 15, and the picture moves by 30, not by 15 +
    // 30 = 45. The offsets of successive moves must not be added up.
    EXPECT_NEAR(data->imgRect.left(), start.left() + 30, 1e-9);
    EXPECT_NEAR(data->imgRect.top(), start.top() + 20, 1e-9);
    // The rectangle remembered for the drag is dropped on release, so the next drag starts from
    // the new position.
    EXPECT_FALSE(data->imgDragOriginRect.has_value());
}

TEST_F(GetCropFrameUITest, aClickWithoutMoving_changesNothing)
{
    host.guide = 0;
    const QRectF frame = *data->cropRect;
    const QRectF picture = data->imgRect;
    // One click lands on a frame handle and one on the picture, so both kinds of drag are begun
    // and ended without a move.
    for (const QPointF &at : {data->getGestureRect(AnchorType::top).center(), data->toEditor(picture).center()}) {
        send(QEvent::MouseButtonPress, at);
        send(QEvent::MouseButtonRelease, at);
    }
    EXPECT_EQ(*data->cropRect, frame);
    EXPECT_EQ(data->imgRect, picture);
    EXPECT_EQ(host.guide, 0);
}

TEST_F(GetCropFrameUITest, draggingAPictureCornerOutward_growsThePictureAboutTheOppositeCorner)
{
    data->setTargetSize(2048, 1536);
    const QRectF start = data->imgRect;
    const QPointF corner = data->toEditor(start).bottomRight();

    send(QEvent::MouseButtonPress, corner);
    send(QEvent::MouseMove, corner + QPointF(20, 20));
    send(QEvent::MouseMove, corner + QPointF(40, 40));
    // Copied before the release, so the checks below describe the picture as it was during the
    // drag.
    const QRectF grown = data->imgRect;
    send(QEvent::MouseButtonRelease, corner + QPointF(40, 40));

    // Only a lower bound, as the exact growth is left to the model. The fixed top-left corner and
    // the kept proportions are checked tightly.
    EXPECT_GT(grown.width(), start.width() * 1.05);
    EXPECT_NEAR(grown.left(), start.left(), 1e-9);
    EXPECT_NEAR(grown.top(), start.top(), 1e-9);
    EXPECT_NEAR(grown.width() / grown.height(), start.width() / start.height(), 1e-9);
    EXPECT_FALSE(data->scaleAnchor.has_value());

    // Back inward, it shrinks again.
    drag(data->toEditor(data->imgRect).bottomRight(), {-40, -40});
    // The second drag takes the corner from the picture's present rectangle; the point used for
    // the first drag no longer lies on it.
    EXPECT_LT(data->imgRect.width(), grown.width());
}

TEST_F(GetCropFrameUITest, paintsTheGroundTheCheckeredFrameThePictureAndTheHandles)
{
    data->setTargetSize(2048, 1536);
    const QImage image = shot();
    const QRectF frame = data->toEditor(*data->cropRect);
    const QRectF picture = data->toEditor(data->imgRect);
    // Positions are fractional and are rounded to the nearest pixel, so each sample is taken well
    // inside an area and not on its edge.
    const auto at = [&](QPointF p) { return image.pixel(p.toPoint()); };

    // The bottom-left corner lies outside the frame and away from the help icon.
    EXPECT_EQ(at({3, editorH - 3.0}), GetCropFrameUI::groundColour);
    // Between the frame's edge and the picture: the checkerboard.
    const QRgb checker = at({frame.left() + 20, frame.center().y() + 40});
    // Either colour passes, since which square lies under the point depends on the layout; the
    // exact pattern is tested with the painter alone further down.
    EXPECT_TRUE(checker == 0xFFFFFFFF || checker == PSImageCropLayerPainter::checkerGrey) << std::hex << checker;
    // A quarter of the size from the centre is the middle of a quadrant, far from the seams where
    // colours could blend.
    const QPointF quarter(picture.width() / 4, picture.height() / 4);
    EXPECT_EQ(at(picture.center() - quarter), ExpandFixture::topLeftColour);
    EXPECT_EQ(at(picture.center() + quarter), ExpandFixture::bottomRightColour);
    EXPECT_EQ(at(data->getGestureRect(AnchorType::left).center()), PSImageCropLayerPainter::frameBlue);
    EXPECT_EQ(at(data->getGestureRect(AnchorType::rightBottom1).center()), PSImageCropLayerPainter::frameBlue);
}

TEST_F(GetCropFrameUITest, aPictureScaledFarBeyondTheEditor_isPaintedClippedToWhatShows)
{
    data->setTargetSize(2048, 1536);
    data->onImgDragScaleStart(AnchorType::center);
    data->onImgDragScaleUpdate(49);
    data->onImgDragScaleEnd();
    // 20,000 units wide: one pixel of the picture covers some 20 units of the editor.
    ASSERT_GT(data->imgRect.width(), 1e4);

    const QImage image = shot();
    const QPointF centre = data->toEditor(data->imgRect).center();
    // With about 20 units to a picture pixel, 150 units is some seven pixels away from the seams.
    // The three points together would show a picture mirrored or shifted by the clipping.
    EXPECT_EQ(image.pixel((centre - QPointF(150, 150)).toPoint()), ExpandFixture::topLeftColour);
    EXPECT_EQ(image.pixel((centre + QPointF(150, 150)).toPoint()), ExpandFixture::bottomRightColour);
    EXPECT_EQ(image.pixel((centre + QPointF(150, -150)).toPoint()), ExpandFixture::topRightColour);
}

TEST_F(GetCropFrameUITest, withoutAFrame_onlyTheGroundIsPainted_andNothingIsHit)
{
    // The margins alone take 2 x 32.8 = 65.6 units, more than the 40 available, so no room is left
    // for a frame.
    editor->resize(40, 40);
    ASSERT_FALSE(data->hasFrame());
    const QImage image = shot();
    EXPECT_EQ(image.pixel(5, 35), GetCropFrameUI::groundColour);
    EXPECT_FALSE(editor->hitAt({20, 20}).has_value());
    // A full drag that hits nothing must pass without creating a frame or reading the absent one.
    drag({20, 20}, {5, 5});
    EXPECT_FALSE(data->hasFrame());
}

TEST_F(GetCropFrameUITest, theHelpIconInTheTopRightCornerOpensTheHelp_andTheOverlayLiesAboveAll)
{
    auto *help = editor->findChild<QWidget *>(QStringLiteral("expandHelp"));
    ASSERT_NE(help, nullptr);
    const int gap = qRound(sd(7));
    // The gap and the side are each rounded before they are combined, as in the editor; rounding
    // the sum instead could be a pixel off.
    EXPECT_EQ(help->geometry(), QRect(editorW - gap - qRound(sd(20)), gap, qRound(sd(20)), qRound(sd(20))));
    QTest::mouseClick(help, Qt::LeftButton, {}, help->rect().center());
    EXPECT_EQ(host.helps, 1);

    auto *overlay = new QWidget;
    editor->setOverlay(overlay);
    // Once the editor is the overlay's parent it also deletes it, so the test does not.
    EXPECT_EQ(overlay->parentWidget(), editor.get());
    EXPECT_EQ(overlay->geometry(), editor->rect());
    // Qt stacks siblings in the order of the child list, so the last child is the topmost.
    EXPECT_EQ(editor->children().last(), overlay);
    editor->resize(900, 600);
    EXPECT_EQ(overlay->geometry(), QRect(0, 0, 900, 600));
    // childAt() skips hidden widgets, so this also shows that the overlay is visible, and that it
    // covers the help icon after a resize.
    EXPECT_EQ(editor->childAt(help->geometry().center()), overlay);
}

TEST_F(GetCropFrameUITest, theExportedPictureIsDecodedOffTheUiThread_noLargerThanItIsShown)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("ori.png"));
    ExpandFixture::quadrants(3000, 1000).save(path, "png");
    // The spy is connected before the load starts, so the signal cannot be missed.
    QSignalSpy loaded(editor.get(), &GetCropFrameUI::pictureLoaded);
    editor->setPicture(path);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return loaded.count() == 1; }));
    // The 3:1 shape is kept: the long side is cut to the limit and 682 is about a third of it.
    EXPECT_EQ(editor->preview().size(), QSize(GetCropFrameUI::previewMaxSide, 682));
    EXPECT_EQ(editor->preview().pixel(100, 100), ExpandFixture::topLeftColour);
}

// One pixel of the image and the exact colour expected there.
struct CheckerCase {
    QPoint pixel;
    QRgb colour;
};

class PSImageCropLayerPainterChecker : public ::testing::TestWithParam<CheckerCase> {};

// Squares of sd(5) = 4 units from the frame's top-left corner, white first, the last row and column
// clipped at the frame's edges. The frame lies at (40, 40) 21 x 10 in the editor.
TEST_P(PSImageCropLayerPainterChecker, theBackgroundIsACheckerboardClippedAtTheFrame)
{
    ScreenAdapter2::resetForTests();
    EditData data;
    // The painter adds the margin to the frame's position, so it is subtracted here to make the
    // frame start at exactly (40, 40).
    const double m = data.margin();
    data.cropRect = QRectF(40 - m, 40 - m, 21, 10);
    QImage image(80, 60, QImage::Format_RGB32);
    // Black is neither of the checker colours, so a pixel that is still black was not painted.
    image.fill(Qt::black);
    QPainter painter(&image);
    PSImageCropLayerPainter(data, true).paint(painter, QSizeF(image.size()));
    // Painting must be finished before the image's pixels are read.
    painter.end();
    EXPECT_EQ(image.pixel(GetParam().pixel), GetParam().colour) << std::hex << image.pixel(GetParam().pixel);
}

constexpr QRgb white = 0xFFFFFFFF, grey = PSImageCropLayerPainter::checkerGrey, outside = 0xFF000000;
// Column plus row decides the colour: even is white, odd is grey. Pixel (60, 49) is in column 20 /
// 4 = 5 and row 9 / 4 = 2, which makes 7, so grey. The frame ends at x = 61 and y = 50, so the
// last column is one pixel wide, the last row two high, and those coordinates are already outside.
INSTANTIATE_TEST_SUITE_P(Pixels, PSImageCropLayerPainterChecker,
                         ::testing::Values(CheckerCase{{40, 40}, white}, CheckerCase{{44, 40}, grey},
                                           CheckerCase{{40, 44}, grey}, CheckerCase{{44, 44}, white},
                                           CheckerCase{{60, 40}, grey}, CheckerCase{{61, 40}, outside},
                                           CheckerCase{{60, 49}, grey}, CheckerCase{{60, 50}, outside},
                                           CheckerCase{{39, 40}, outside}));

// All three painters read the same model, so the layer flag is the only thing that can make the
// answers differ.
TEST(PSImageCropLayerPainter, repaintsOnlyForAPainterOfTheOtherLayer)
{
    EditData data;
    const PSImageCropLayerPainter background(data, true), overlay(data, false), again(data, true);
    EXPECT_TRUE(overlay.shouldRepaint(background));
    EXPECT_FALSE(again.shouldRepaint(background));
}

} // namespace
