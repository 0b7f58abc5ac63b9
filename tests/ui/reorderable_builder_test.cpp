/*
 * Tests the ordering rules with plain key strings as children and computed rectangles as their
 * boxes, so no widget is needed. Grid plays the part of the view: it hands the builder a key list,
 * feeds back a box for whatever still lacks one, and counts the rebuild callbacks. The tests then
 * compare two orders that can differ for a while: the logical one, which changes with the first
 * collision, and the layout one, which can lag behind until a release or a finished slide. Boxes
 * have to be fed in before drags and shifts can be checked, because positions are turned into
 * offsets through measured slots.
 */
#include "ui/lists/reorderable_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

namespace {

// A two-column grid of 100 x 100 cells, 10 apart.
QRectF slot(int position)
{
    // Integer division gives the row and the remainder the column: position 3 is column 1, row 1,
    // so its box starts at (110, 110).
    return QRectF((position % 2) * 110, (position / 2) * 110, 100, 100);
}

// The constructor sets the children and measures them at once, so a test starts with a known
// offset for each starting position.
struct Grid {
    int rebuilds = 0;
    // The callback holds this Grid's address, so a Grid must stay where it was built. The counter
    // is declared first and so is ready before the builder exists.
    ReorderableBuilder builder{[this] { ++rebuilds; }};

    explicit Grid(const QStringList &keys)
    {
        builder.setChildren(keys);
        measure();
    }
    // What the view does after each build: children not measured yet take the slot of their
    // updated position.
    void measure()
    {
        for (const ReorderableEntity &entity : builder.layoutOrder()) {
            // An empty size means no box was ever given. A child that has a size but is building
            // again was moved to a position without a known offset, and goes through
            // handleBuilding() instead.
            if (entity.size.isEmpty())
                builder.handleCreated(entity.key, slot(entity.updatedOrderId));
            else if (entity.isBuilding)
                builder.handleBuilding(entity.key, slot(entity.updatedOrderId));
        }
    }
    // The keys in their logical order.
    QString order() const
    {
        // Sorted here by updatedOrderId, so the result doesn't rest on the order in which keys()
        // lists them. The lookups need no check, as the keys come from the builder itself.
        QStringList keys = builder.keys();
        std::sort(keys.begin(), keys.end(), [this](const QString &a, const QString &b) {
            return builder.entity(a)->updatedOrderId < builder.entity(b)->updatedOrderId;
        });
        return keys.join(QString());
    }
    // The keys in the order the view would lay them out, which during a drag or a swap is still
    // the old one.
    QString layout() const
    {
        QString keys;
        for (const ReorderableEntity &entity : builder.layoutOrder())
            keys += entity.key;
        return keys;
    }
};

} // namespace

// GoogleTest finds this through argument-dependent lookup, which would miss it inside the unnamed
// namespace above.
void PrintTo(const OrderUpdateEntity &update, std::ostream *out)
{
    *out << "(" << update.originalOrderId << ", " << update.updatedOrderId << ")";
}

TEST(ReorderableBuilder, unkeyedAndRepeatedChildren_areIgnored_andPositionsCountWithoutThem)
{
    // The empty key and the second A take no position, so C, fifth in the list, lands at position
    // 2 with its slot at (0, 110).
    Grid grid({"A", "", "B", "A", "C"});
    EXPECT_EQ(grid.builder.keys(), QStringList({"A", "B", "C"}));
    EXPECT_EQ(grid.builder.entity("C")->originalOrderId, 2);
    EXPECT_EQ(grid.builder.entity("C")->updatedOffset, slot(2).topLeft());
}

TEST(ReorderableBuilder, firstChildren_areNewAndUnmeasured_untilTheirBoxIsKnown)
{
    ReorderableBuilder builder;
    builder.setChildren({"A", "B"});
    // A copy, so the checks below see the state before any box was given.
    const ReorderableEntity b = *builder.entity("B");
    EXPECT_TRUE(b.isNew);
    EXPECT_TRUE(b.isBuilding);
    EXPECT_FALSE(b.hasSwappedOrder);
    EXPECT_EQ(b.originalOrderId, 1);
    EXPECT_EQ(b.updatedOrderId, 1);

    // No box means not measured yet: the call returns nothing and the child stays in the building
    // state.
    EXPECT_FALSE(builder.handleCreated("B", std::nullopt));
    EXPECT_TRUE(builder.entity("B")->isBuilding);

    const std::optional<ReorderableEntity> measured = builder.handleCreated("B", slot(1));
    ASSERT_TRUE(measured);
    EXPECT_FALSE(measured->isBuilding);
    EXPECT_EQ(measured->size, QSizeF(100, 100));
    EXPECT_EQ(measured->originalOffset, slot(1).topLeft());
    EXPECT_EQ(measured->updatedOffset, slot(1).topLeft());
    EXPECT_EQ(builder.entity("B"), measured);
}

// One drag: the child picked up, the points the pointer passes, the order expected from then on
// and the updates expected at the release. The name becomes part of the test's name, so it must be
// unique and hold nothing but letters, digits and underscores.
struct DragCase {
    const char *name;
    QString dragged;
    QList<QPointF> moves;
    QString orderWhileDragging;
    QList<OrderUpdateEntity> reported;
};

class ReorderableDrag : public testing::TestWithParam<DragCase> {};

TEST_P(ReorderableDrag, movesOverChildren_swapTheirPlaces_andTheReleaseReportsOnce)
{
    const DragCase &c = GetParam();
    Grid grid({"A", "B", "C", "D", "E", "F"});
    grid.builder.handleDragStarted(c.dragged);
    ASSERT_TRUE(grid.builder.isDragging());
    for (const QPointF &point : c.moves)
        grid.builder.checkForCollisions(point);
    EXPECT_EQ(grid.order(), c.orderWhileDragging);
    // The layout keeps the old order while the drag lasts: the view translates the children.
    EXPECT_EQ(grid.layout(), "ABCDEF");

    EXPECT_EQ(grid.builder.handleDragEnd(), c.reported);
    EXPECT_FALSE(grid.builder.isDragging());
    EXPECT_EQ(grid.layout(), c.orderWhileDragging);
    EXPECT_EQ(grid.order(), c.orderWhileDragging);
    // The release makes the new places the starting ones, in both id and offset, so a later drag
    // counts from here.
    for (const ReorderableEntity &entity : grid.builder.layoutOrder()) {
        EXPECT_EQ(entity.originalOrderId, entity.updatedOrderId) << entity.key.toStdString();
        EXPECT_EQ(entity.originalOffset, slot(entity.updatedOrderId).topLeft()) << entity.key.toStdString();
    }
    // A second release reports nothing.
    EXPECT_TRUE(grid.builder.handleDragEnd().isEmpty());
}

// Slot 1 spans x 110 to 210 and y 0 to 100, so (160, 50) puts E at position 1, and B, C and D move
// up by one; the report names E's move alone. Slot 2 ends at (100, 210), and that corner still
// hits it. x = 105 and y = 105 fall in the gaps between slots. In the last case A goes 0, 1, 2, 3
// and the report is the single (0, 3), without the steps between. Going back to the start leaves
// nothing to report.
INSTANTIATE_TEST_SUITE_P(
    Drags, ReorderableDrag,
    testing::Values(
        DragCase{"overTheNeighbour_swapsTheTwo", "B", {{50, 50}}, "BACDEF", {{1, 0}}},
        DragCase{"threePlacesBack_shiftsTheThreeBetween", "E", {{160, 50}}, "AEBCDF", {{4, 1}}},
        DragCase{"threePlacesForward_shiftsTheThreeBetween", "A", {{160, 160}}, "BCDAEF", {{0, 3}}},
        DragCase{"pointOnTheRightAndBottomEdges_isInside", "F", {{100, 210}}, "ABFCDE", {{5, 2}}},
        DragCase{"pointInTheGap_changesNothing", "B", {{105, 50}, {50, 105}}, "ABCDEF", {}},
        DragCase{"pointOverTheDraggedChildOnly_changesNothing", "B", {{160, 50}}, "ABCDEF", {}},
        DragCase{"backWhereItBegan_reportsNothing", "B", {{50, 50}, {160, 50}}, "ABCDEF", {}},
        DragCase{"severalMoves_reportOneUpdateFromStartToEnd", "A", {{160, 50}, {50, 160}, {160, 160}}, "BCDAEF",
                 {{0, 3}}}),
    [](const testing::TestParamInfo<DragCase> &info) { return std::string(info.param.name); });

TEST(ReorderableBuilder, withoutADrag_movesAndReleasesDoNothing)
{
    Grid grid({"A", "B"});
    // Taken after the setup, which may have called back already; the test is about what follows.
    const int rebuilds = grid.rebuilds;
    grid.builder.checkForCollisions({50, 50});
    EXPECT_TRUE(grid.builder.handleDragEnd().isEmpty());
    EXPECT_EQ(grid.order(), "AB");
    EXPECT_EQ(grid.rebuilds, rebuilds);
}

TEST(ReorderableBuilder, insertionAtTheHead_fadesTheNewChildIn_andShiftsTheOthers)
{
    Grid grid({"A", "B", "C"});
    // Ends the first fades of A, B and C, so that X is the one child still marked new after the
    // insertion.
    for (const QString &key : grid.builder.keys())
        grid.builder.handleOpacityFinished(key);
    grid.builder.setChildren({"X", "A", "B", "C"});

    const ReorderableEntity x = *grid.builder.entity("X");
    EXPECT_TRUE(x.isNew);
    // Position 0 was measured for A earlier, so X gets its offset from there and needn't wait for
    // a box.
    EXPECT_FALSE(x.isBuilding);
    EXPECT_EQ(x.updatedOrderId, 0);
    for (const auto &[key, position] : {std::pair{"A", 1}, std::pair{"B", 2}, std::pair{"C", 3}}) {
        const ReorderableEntity entity = *grid.builder.entity(key);
        SCOPED_TRACE(key);
        EXPECT_FALSE(entity.isNew);
        EXPECT_FALSE(entity.hasSwappedOrder);
        // The original id and offset stay at the old place until the slide ends; the view needs
        // both ends of the move.
        EXPECT_EQ(entity.originalOrderId, position - 1);
        EXPECT_EQ(entity.updatedOrderId, position);
        EXPECT_EQ(entity.originalOffset, slot(position - 1).topLeft());
    }
    // Positions 1 and 2 were measured before; position 3 was not.
    EXPECT_EQ(grid.builder.entity("A")->updatedOffset, slot(1).topLeft());
    EXPECT_FALSE(grid.builder.entity("B")->isBuilding);
    EXPECT_TRUE(grid.builder.entity("C")->isBuilding);
    // Shifted children are laid out at their new slot at once.
    EXPECT_EQ(grid.layout(), "XABC");

    grid.measure();
    EXPECT_EQ(grid.builder.entity("C")->updatedOffset, slot(3).topLeft());
    // The end of the slide makes the updated place the original one, which closes A's move from 0
    // to 1.
    grid.builder.handleMovingFinished("A", slot(1));
    EXPECT_EQ(grid.builder.entity("A")->originalOrderId, 1);
    EXPECT_EQ(grid.builder.entity("A")->originalOffset, slot(1).topLeft());
}

TEST(ReorderableBuilder, removal_shiftsTheChildrenAfterIt)
{
    Grid grid({"A", "B", "C", "D"});
    grid.builder.setChildren({"A", "C", "D"});
    EXPECT_FALSE(grid.builder.entity("B"));
    // A stands before the gap and keeps its place. C and D close up by one, which counts as a
    // shift and not as a swap, so the layout takes the new order at once.
    EXPECT_FALSE(grid.builder.entity("A")->hasSwappedOrder);
    EXPECT_FALSE(grid.builder.entity("C")->hasSwappedOrder);
    EXPECT_EQ(grid.builder.entity("C")->updatedOrderId, 1);
    // D goes from position 3 to 2, whose offset is known from C's earlier box, so no new measuring
    // is needed.
    EXPECT_EQ(grid.builder.entity("D")->updatedOffset, slot(2).topLeft());
    EXPECT_EQ(grid.layout(), "ACD");
}

TEST(ReorderableBuilder, reorderOfTheCallersList_marksBothSwapped_untilEachSlideSettles)
{
    Grid grid({"A", "B", "C"});
    grid.builder.setChildren({"C", "B", "A"});
    const ReorderableEntity a = *grid.builder.entity("A");
    const ReorderableEntity c = *grid.builder.entity("C");
    EXPECT_TRUE(a.hasSwappedOrder);
    EXPECT_TRUE(c.hasSwappedOrder);
    // B is at position 1 in both lists, so the reversal leaves it alone.
    EXPECT_FALSE(grid.builder.entity("B")->hasSwappedOrder);
    EXPECT_EQ(a.updatedOffset, slot(2).topLeft());
    EXPECT_EQ(c.updatedOffset, slot(0).topLeft());
    // Swapped children stay at their old slots and slide to the new ones.
    EXPECT_EQ(grid.layout(), "ABC");

    const int rebuilds = grid.rebuilds;
    // The box is where the child is drawn mid-slide; a swapped child settles at its updated slot.
    grid.builder.handleMovingFinished("A", QRectF(5, 5, 100, 100));
    grid.builder.handleMovingFinished("C", QRectF(5, 5, 100, 100));
    // Each settled swap asks for one rebuild, because that is when the layout order changes.
    EXPECT_EQ(grid.rebuilds, rebuilds + 2);
    EXPECT_EQ(grid.layout(), "CBA");
    EXPECT_FALSE(grid.builder.entity("A")->hasSwappedOrder);
    // The box at (5, 5) is not taken over: A ends at slot 2, that is (0, 110).
    EXPECT_EQ(grid.builder.entity("A")->originalOffset, slot(2).topLeft());
    EXPECT_EQ(grid.builder.entity("C")->originalOrderId, 0);
}

TEST(ReorderableBuilder, slideFinishedDuringADrag_changesNothing)
{
    Grid grid({"A", "B"});
    grid.builder.setChildren({"B", "A"});
    grid.builder.handleDragStarted("A");
    grid.builder.handleMovingFinished("A", slot(1));
    // While a drag runs, the end of a slide must not settle any places, as the drag is still
    // changing them.
    EXPECT_TRUE(grid.builder.entity("A")->hasSwappedOrder);
}

TEST(ReorderableBuilder, slotOffsets_areMeasuredOnce_untilTheSlotsAreInvalidated)
{
    Grid grid({"A", "B"});
    // A later box at a measured position (a resize that keeps the slots) reuses the cached offset.
    grid.builder.handleCreated("A", QRectF(500, 500, 100, 100));
    EXPECT_EQ(grid.builder.entity("A")->updatedOffset, slot(0).topLeft());

    // A is now at position 1, so its next box measures that slot and not the one it started in.
    grid.builder.setChildren({"B", "A"});
    // Drops the cached offsets and puts the children back into the building state; the next box
    // for a position sets its offset again.
    grid.builder.invalidateSlots();
    EXPECT_TRUE(grid.builder.entity("A")->isBuilding);
    EXPECT_FALSE(grid.builder.cachedOffset(0));
    grid.builder.handleBuilding("A", QRectF(300, 0, 150, 150));
    EXPECT_EQ(grid.builder.cachedOffset(1), QPointF(300, 0));
    EXPECT_EQ(grid.builder.entity("A")->size, QSizeF(150, 150));
    grid.builder.handleBuilding("B", QRectF(0, 0, 150, 150));
    // Position 1 was measured again just above, so this box no longer moves it: the offset stays
    // (300, 0).
    grid.builder.handleCreated("A", QRectF(999, 999, 150, 150));
    EXPECT_EQ(grid.builder.entity("A")->updatedOffset, QPointF(300, 0));
}

TEST(ReorderableBuilder, fadeFinished_clearsNew_withoutARebuild)
{
    Grid grid({"A"});
    const int rebuilds = grid.rebuilds;
    grid.builder.handleOpacityFinished("A");
    EXPECT_FALSE(grid.builder.entity("A")->isNew);
    // The view has already drawn the end of the fade, so clearing the mark is not worth a rebuild.
    EXPECT_EQ(grid.rebuilds, rebuilds);
}

TEST(ReorderableBuilder, removingTheDraggedChild_endsTheDrag)
{
    Grid grid({"A", "B"});
    grid.builder.handleDragStarted("B");
    // Leaving out the dragged key cancels the drag, so the later release has no move to report.
    grid.builder.setChildren({"A"});
    EXPECT_FALSE(grid.builder.isDragging());
    EXPECT_TRUE(grid.builder.handleDragEnd().isEmpty());
}
