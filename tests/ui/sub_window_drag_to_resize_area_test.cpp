/*
 * Checks which widget gets a press near the border of a resizable window: a resize strip, the page
 * beneath, or a title bar icon that reaches into the strips. The fixture builds the area at a
 * fixed 300 by 200 and sends a press to whichever child lies at a point. Callbacks and counting
 * classes record the outcome as edges, page presses, closes or maximise requests. Since every
 * position is in the area's coordinates, the expected edges follow from the size and the width of
 * the band.
 */
#include "support/recording_window_controller.h"
#include "support/test_support.h"
#include "support/virtual_timer_service.h"
#include "ui/controls/valid_hit.h"
#include "ui/window/drag_to_resize_edge.h"
#include "ui/window/sub_window_drag_to_resize_area.h"
#include "ui/window/tool_bar.h"

#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using TestSupport::drainEvents;

namespace {

// A page that counts the presses that reach it.
class PressCounter : public QWidget {
public:
    int presses = 0;

protected:
    // The base handler is not called, so the press stays accepted here and does not pass on to the
    // parent.
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

// Counts the maximise requests that reach the window.
class MaximiseCounter : public RecordingWindowController {
public:
    int maximized = 0;
    // Finishes without suspending, so the count is complete as soon as the call returns.
    QCoro::Task<> maximize() override
    {
        ++maximized;
        co_return;
    }
};

struct ResizeAreaTest : testing::Test {
    std::shared_ptr<MaximiseCounter> controller = std::make_shared<MaximiseCounter>();
    std::vector<SubWindowResizeEdge> resizedFrom;
    // Declared after the controller and the list of edges, so it is destroyed before them; its
    // callback writes to that list through the fixture.
    std::unique_ptr<SubWindowDragToResizeArea> area;
    // The area's page: the area owns it.
    PressCounter *page = nullptr;

    void make(bool maximiseOnDoubleClick)
    {
        page = new PressCounter;
        // A repeated call replaces the area, and the old page goes with it, which is why the page
        // pointer is set anew each time.
        area = std::make_unique<SubWindowDragToResizeArea>(
            page, controller, maximiseOnDoubleClick, [this](SubWindowResizeEdge edge) { resizedFrom.push_back(edge); });
        area->resize(300, 200);
        area->show();
        drainEvents();
    }
    void press(QPoint at)
    {
        // The lookup takes the topmost visible child at the point and respects masks, so the press
        // goes where a real one would. The point must then be mapped from the area into that
        // child's coordinates.
        QWidget *target = area->childAt(at);
        ASSERT_TRUE(target);
        QTest::mousePress(target, Qt::LeftButton, {}, target->mapFrom(area.get(), at));
        QTest::mouseRelease(target, Qt::LeftButton, {}, target->mapFrom(area.get(), at));
        drainEvents();
    }
};

TEST_F(ResizeAreaTest, eachBorderBandStartsTheResizeFromItsOwnEdge)
{
    make(false);
    // The band is 8 pixels wide: columns 0 to 7 and 292 to 299, rows 0 to 7 and 192 to 199. The
    // points at 7 and 292 are its innermost pixels. Where two bands cross, the corner wins, so
    // (299, 7) is topRight and not right.
    const struct {
        QPoint at;
        SubWindowResizeEdge edge;
    } cases[] = {
        {{299, 199}, SubWindowResizeEdge::bottomRight}, {{0, 0}, SubWindowResizeEdge::topLeft},
        {{150, 0}, SubWindowResizeEdge::top},           {{299, 7}, SubWindowResizeEdge::topRight},
        {{7, 100}, SubWindowResizeEdge::left},          {{292, 100}, SubWindowResizeEdge::right},
        {{0, 195}, SubWindowResizeEdge::bottomLeft},    {{150, 192}, SubWindowResizeEdge::bottom},
    };
    for (const auto &c : cases) {
        resizedFrom.clear();
        press(c.at);
        ASSERT_EQ(resizedFrom.size(), 1u) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(resizedFrom[0], c.edge) << c.at.x() << "," << c.at.y();
    }
    EXPECT_EQ(page->presses, 0);
}

TEST_F(ResizeAreaTest, pressJustInsideTheBand_reachesThePage)
{
    make(false);
    // These are the first pixels past the band on each side, one step further in than the
    // innermost points that still resize.
    for (QPoint at : {QPoint(8, 100), QPoint(291, 100), QPoint(150, 8), QPoint(150, 191)}) {
        press(at);
    }
    EXPECT_EQ(page->presses, 4);
    EXPECT_TRUE(resizedFrom.empty());
}

// A tool window's title bar lies within the band's reach of the border: the strips leave its close
// icon every press on it, while the band beside the icon still resizes.
TEST_F(ResizeAreaTest, theTitleBarsCloseIcon_takesEveryPressOnIt_theBandBesideItResizes)
{
    VirtualTimerService clock;
    clock.install();
    ValidHit::resetForTests();
    auto *titled = new QWidget;
    auto *column = new QVBoxLayout(titled);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(ToolBar::subWindowToolbar(nullptr, controller, QStringLiteral("title")));
    column->addStretch(1);
    area = std::make_unique<SubWindowDragToResizeArea>(
        titled, controller, false, [this](SubWindowResizeEdge edge) { resizedFrom.push_back(edge); });
    area->resize(300, 200);
    area->show();
    drainEvents();
    QWidget *close = area->findChild<QWidget *>(QStringLiteral("closeIcon"));
    ASSERT_TRUE(close);
    // The icon's rectangle is moved into the area's coordinates, because the points to press are
    // given in those.
    const QRect icon(close->mapTo(area.get(), QPoint(0, 0)), close->size());
    ASSERT_LT(icon.top(), area->edgeSize()) << "the icon reaches into the band";

    // The pointer comes to each point before it presses, as a user's does; the press goes where
    // the window finds a widget there, the strips' masks counted.
    auto pointAndPress = [this](QPoint at) {
        QTest::mouseMove(area.get(), at);
        press(at);
    };
    int closes = 0;
    for (QPoint at : {icon.center(), icon.topLeft(), icon.topRight(), icon.bottomLeft(), icon.bottomRight()}) {
        SCOPED_TRACE(testing::Message() << at.x() << "," << at.y());
        // Moves past the tap guard; otherwise the closes would follow one another at the same
        // virtual time and be dropped as repeated taps.
        clock.advance(1000);
        pointAndPress(at);
        EXPECT_EQ(controller->closed, ++closes);
    }
    EXPECT_TRUE(resizedFrom.empty());
    // Row 1 lies in the top band and the point is 2 pixels left of the icon, so the strip must
    // still be there.
    pointAndPress(QPoint(icon.left() - 2, 1));
    EXPECT_EQ(resizedFrom, std::vector<SubWindowResizeEdge>{SubWindowResizeEdge::top});
    // Off the band again, for the cases after this one.
    QTest::mouseMove(area.get(), area->rect().center());
}

TEST_F(ResizeAreaTest, doubleClick_maximisesFromTopOrBottomOnlyWhereAllowed)
{
    for (bool allowed : {true, false}) {
        // The controller is shared by both passes while the area is rebuilt, so the count has to
        // start again.
        controller->maximized = 0;
        make(allowed);
        // Top, bottom and left, in that order. The left strip must not maximise, hence 2 and not 3
        // when it is allowed.
        for (QPoint at : {QPoint(150, 2), QPoint(150, 197), QPoint(2, 100)}) {
            QWidget *strip = area->childAt(at);
            QTest::mouseDClick(strip, Qt::LeftButton, {}, strip->mapFrom(area.get(), at));
        }
        drainEvents();
        EXPECT_EQ(controller->maximized, allowed ? 2 : 0);
    }
}

TEST_F(ResizeAreaTest, stripsShowTheirEdgesResizeCursor)
{
    make(false);
    // Opposite corners share a diagonal: bottom right takes the one falling to the right, top
    // right the one rising to the right.
    EXPECT_EQ(area->childAt(299, 199)->cursor().shape(), Qt::SizeFDiagCursor);
    EXPECT_EQ(area->childAt(299, 0)->cursor().shape(), Qt::SizeBDiagCursor);
    EXPECT_EQ(area->childAt(0, 100)->cursor().shape(), Qt::SizeHorCursor);
    EXPECT_EQ(area->childAt(150, 0)->cursor().shape(), Qt::SizeVerCursor);
}

} // namespace
