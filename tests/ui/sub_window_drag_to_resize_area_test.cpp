#include "support/recording_window_controller.h"
#include "support/test_support.h"
#include "ui/window/drag_to_resize_edge.h"
#include "ui/window/sub_window_drag_to_resize_area.h"

#include <QTest>

#include <gtest/gtest.h>

using TestSupport::drainEvents;

namespace {

// A page that counts the presses that reach it.
class PressCounter : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

// Counts the maximise requests that reach the window.
class MaximiseCounter : public RecordingWindowController {
public:
    int maximized = 0;
    QCoro::Task<> maximize() override
    {
        ++maximized;
        co_return;
    }
};

struct ResizeAreaTest : testing::Test {
    std::shared_ptr<MaximiseCounter> controller = std::make_shared<MaximiseCounter>();
    std::vector<SubWindowResizeEdge> resizedFrom;
    std::unique_ptr<SubWindowDragToResizeArea> area;
    // The area's page: the area owns it.
    PressCounter *page = nullptr;

    void make(bool maximiseOnDoubleClick)
    {
        page = new PressCounter;
        area = std::make_unique<SubWindowDragToResizeArea>(
            page, controller, maximiseOnDoubleClick, [this](SubWindowResizeEdge edge) { resizedFrom.push_back(edge); });
        area->resize(300, 200);
        area->show();
        drainEvents();
    }
    void press(QPoint at)
    {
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
    for (QPoint at : {QPoint(8, 100), QPoint(291, 100), QPoint(150, 8), QPoint(150, 191)}) {
        press(at);
    }
    EXPECT_EQ(page->presses, 4);
    EXPECT_TRUE(resizedFrom.empty());
}

TEST_F(ResizeAreaTest, doubleClick_maximisesFromTopOrBottomOnlyWhereAllowed)
{
    for (bool allowed : {true, false}) {
        controller->maximized = 0;
        make(allowed);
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
    EXPECT_EQ(area->childAt(299, 199)->cursor().shape(), Qt::SizeFDiagCursor);
    EXPECT_EQ(area->childAt(299, 0)->cursor().shape(), Qt::SizeBDiagCursor);
    EXPECT_EQ(area->childAt(0, 100)->cursor().shape(), Qt::SizeHorCursor);
    EXPECT_EQ(area->childAt(150, 0)->cursor().shape(), Qt::SizeVerCursor);
}

} // namespace
