/*
 * Drives the real grid widget with mouse events sent to its cells, while the long-press time runs
 * on a virtual clock that a test moves by hand. A drag therefore takes a press, an advance of the
 * clock by longPressMs, moves and a release, in that order. What the pointer did is read back from
 * keys(), the orderChanged signal, the drag copy and the click counts. Slides and fades are waited
 * for, as they end some time after the call that starts them.
 */
#include "support/test_support.h"
#include "support/virtual_timer_service.h"
#include "ui/lists/reorderable_grid.h"
#include "ui_test_support.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using TestSupport::settle;
using TestSupport::waitUntil;

namespace {

// Four buttons in two columns of 100 x 100 cells, 10 apart: A B / C D.
struct GridFixture : testing::Test {
    // Held for the whole test, as the expected pixel positions are written for a scale of 1.
    UiTestSupport::ScaleScope scale{1.0};
    VirtualTimerService clock;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // Belongs to the window, its parent, and is gone once the window is reset.
    ReorderableGrid *grid = nullptr;
    QHash<QString, int> clicks;

    void SetUp() override
    {
        // Installed before the grid is built, so that its long-press timing runs on this clock
        // from the start.
        clock.install();
        grid = new ReorderableGrid(
            [this](const QString &key) {
                auto *button = new QPushButton(key);
                QObject::connect(button, &QPushButton::clicked, [this, key] { ++clicks[key]; });
                return button;
            },
            {2, 10, 1.0}, window.get());
        // Two columns and one gap of 10 in a width of 210 leave 100 for each cell; the ratio of
        // 1.0 makes them square.
        grid->setGeometry(0, 0, 210, 400);
        grid->setKeys({"A", "B", "C", "D"});
        window->resize(210, 400);
        window->show();
        settle();
    }
    void TearDown() override
    {
        // Destroys the grid while the clock and the click counts it may use are still there.
        window.reset();
        settle();
    }

    QPoint centreOf(int position) const { return grid->slotRect(position).center(); }
    // Where a point of the grid lies for the pressed widget, which keeps the pointer while pressed.
    QPoint at(QWidget *pressed, int position) const
    {
        // Goes through global coordinates, because the events are sent to the pressed widget and
        // it may itself have moved. The point is worked out afresh for each event.
        return pressed->mapFromGlobal(grid->mapToGlobal(centreOf(position)));
    }
    bool settledAtTheirSlots() const
    {
        const QStringList keys = grid->keys();
        for (int i = 0; i < keys.size(); ++i) {
            // The button sits inside a holder that the grid moves, so it is the parent's position
            // that counts.
            if (grid->cellWidget(keys[i])->parentWidget()->pos() != grid->slotRect(i).topLeft())
                return false;
        }
        return true;
    }
};

} // namespace

TEST_F(GridFixture, longPressAndDragOverAnotherCell_reordersAndReportsOnceAtTheRelease)
{
    QSignalSpy reported(grid, &ReorderableGrid::orderChanged);
    QWidget *d = grid->cellWidget("D");
    QTest::mousePress(d, Qt::LeftButton, {}, d->rect().center());
    clock.advance(ReorderableGrid::longPressMs);
    ASSERT_TRUE(grid->isDragging());
    ASSERT_NE(grid->dragCopy(), nullptr);
    // The copy shows the cell at its measured size (plus its shadow), not the pressed button's.
    EXPECT_GE(grid->dragCopy()->width(), 100);

    // D goes from position 3 to 1, giving A D B C, and then to 0. The release reports the single
    // move (3, 0).
    QTest::mouseMove(d, at(d, 1));
    QTest::mouseMove(d, at(d, 0));
    EXPECT_EQ(grid->keys(), QStringList({"D", "A", "B", "C"}));
    EXPECT_EQ(reported.count(), 0);

    QTest::mouseRelease(d, Qt::LeftButton, {}, at(d, 0));
    ASSERT_EQ(reported.count(), 1);
    EXPECT_EQ(reported[0][0].value<QList<OrderUpdateEntity>>(), QList<OrderUpdateEntity>({{3, 0}}));
    EXPECT_FALSE(grid->isDragging());
    EXPECT_EQ(grid->dragCopy(), nullptr);
    // The release that ends a drag must not also count as a click on the cell.
    EXPECT_EQ(clicks.value("D"), 0);
    EXPECT_TRUE(waitUntil([&] { return settledAtTheirSlots(); }));

    // The caller applies the change: nothing moves and nothing more is reported.
    grid->setKeys({"D", "A", "B", "C"});
    settle();
    EXPECT_EQ(grid->keys(), QStringList({"D", "A", "B", "C"}));
    EXPECT_TRUE(settledAtTheirSlots());
    EXPECT_EQ(reported.count(), 1);
}

TEST_F(GridFixture, dragReleasedWhereItBegan_reportsNothing)
{
    QSignalSpy reported(grid, &ReorderableGrid::orderChanged);
    QWidget *a = grid->cellWidget("A");
    QTest::mousePress(a, Qt::LeftButton, {}, a->rect().center());
    clock.advance(ReorderableGrid::longPressMs);
    // The order is B A C D for a moment; the move back restores it before the release, so there is
    // no net change to report.
    QTest::mouseMove(a, at(a, 1));
    QTest::mouseMove(a, at(a, 0));
    QTest::mouseRelease(a, Qt::LeftButton, {}, at(a, 0));
    EXPECT_EQ(reported.count(), 0);
    EXPECT_EQ(grid->keys(), QStringList({"A", "B", "C", "D"}));
}

TEST_F(GridFixture, pressesThatDoNotLastTheLongPress_startNoDrag_andReachTheCell)
{
    QSignalSpy reported(grid, &ReorderableGrid::orderChanged);
    QWidget *b = grid->cellWidget("B");
    QTest::mousePress(b, Qt::LeftButton, {}, b->rect().center());
    // Stops 100 ms short of the long press, so the release is an ordinary click.
    clock.advance(ReorderableGrid::longPressMs - 100);
    QTest::mouseRelease(b, Qt::LeftButton, {}, b->rect().center());
    EXPECT_FALSE(grid->isDragging());
    EXPECT_EQ(clicks.value("B"), 1);

    // A press that moves away before the long press ends is the cell's own drag, not a reorder.
    QTest::mousePress(b, Qt::LeftButton, {}, b->rect().center());
    QTest::mouseMove(b, at(b, 0));
    // The full time passes with the button still down, yet the earlier move has already ruled the
    // drag out.
    clock.advance(ReorderableGrid::longPressMs);
    EXPECT_FALSE(grid->isDragging());
    QTest::mouseRelease(b, Qt::LeftButton, {}, at(b, 0));
    EXPECT_EQ(reported.count(), 0);
    EXPECT_EQ(grid->keys(), QStringList({"A", "B", "C", "D"}));
}

TEST_F(GridFixture, newKeysFadeIn_andKeysMovedByTheCallerSlideToTheirSlots)
{
    grid->setKeys({"E", "A", "B", "C", "D"});
    EXPECT_TRUE(grid->builder().entity("E")->isNew);
    EXPECT_EQ(grid->cellWidget("E")->parentWidget()->pos(), grid->slotRect(0).topLeft());
    // A was shifted: it starts at its old slot and slides to the next one.
    EXPECT_EQ(grid->cellWidget("A")->parentWidget()->pos(), grid->slotRect(0).topLeft());
    EXPECT_TRUE(waitUntil([&] { return !grid->builder().entity("E")->isNew; }));
    EXPECT_TRUE(waitUntil([&] { return settledAtTheirSlots(); }));
    EXPECT_EQ(grid->builder().entity("A")->originalOrderId, 1);

    // A and D trade positions 1 and 4 while the list keeps its length, so this is a swap and not a
    // shift.
    grid->setKeys({"E", "D", "B", "C", "A"});
    EXPECT_TRUE(grid->builder().entity("A")->hasSwappedOrder);
    EXPECT_TRUE(waitUntil([&] { return !grid->builder().entity("A")->hasSwappedOrder; }));
    EXPECT_TRUE(waitUntil([&] { return settledAtTheirSlots(); }));
    EXPECT_EQ(grid->keys(), QStringList({"E", "D", "B", "C", "A"}));
}

TEST_F(GridFixture, aWiderGrid_measuresItsSlotsAgain_soDragsHitTheNewPlaces)
{
    grid->resize(310, 600);
    settle();
    // The cells are now (310 - 10) / 2 = 150 wide, so the second column and row start at 150 + 10
    // = 160.
    EXPECT_EQ(grid->builder().entity("D")->updatedOffset, QPointF(160, 160));
    QSignalSpy reported(grid, &ReorderableGrid::orderChanged);
    QWidget *a = grid->cellWidget("A");
    QTest::mousePress(a, Qt::LeftButton, {}, a->rect().center());
    clock.advance(ReorderableGrid::longPressMs);
    // The target comes from the new slots; with old offsets in the builder, the drop could miss
    // D's cell.
    QTest::mouseMove(a, at(a, 3));
    QTest::mouseRelease(a, Qt::LeftButton, {}, at(a, 3));
    EXPECT_EQ(grid->keys(), QStringList({"B", "C", "D", "A"}));
    EXPECT_EQ(reported.count(), 1);
}

TEST_F(GridFixture, theDraggedKeyLeavingTheList_endsTheDrag_andTakesTheCopyAway)
{
    QSignalSpy reported(grid, &ReorderableGrid::orderChanged);
    QWidget *d = grid->cellWidget("D");
    QTest::mousePress(d, Qt::LeftButton, {}, d->rect().center());
    clock.advance(ReorderableGrid::longPressMs);
    ASSERT_NE(grid->dragCopy(), nullptr);
    // Takes the key away in mid-drag. No release is sent afterwards, as the pressed cell is no
    // longer in the grid.
    grid->setKeys({"A", "B", "C"});
    EXPECT_FALSE(grid->isDragging());
    EXPECT_EQ(grid->dragCopy(), nullptr);
    EXPECT_EQ(grid->cellWidget("D"), nullptr);
    // Gives a late signal the chance to arrive before the count is checked.
    settle();
    EXPECT_EQ(reported.count(), 0);
}
