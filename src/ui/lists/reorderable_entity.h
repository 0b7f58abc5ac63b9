#pragma once

#include <QPointF>
#include <QSizeF>
#include <QString>

// One keyed child of a reorderable grid. Records are replaced, never changed in place, so a view
// that holds an older one still sees a consistent record.
struct ReorderableEntity {
    QString key;
    // The measured size of the child's box; empty until measured.
    QSizeF size;
    // The layout position: children are laid out in ascending order of it.
    int originalOrderId = 0;
    // The place the child holds in the current order; differs from originalOrderId while a drag
    // or a slide is under way.
    int updatedOrderId = 0;
    // Top-left of the slots at the two positions, in the grid's content coordinates.
    QPointF originalOffset;
    QPointF updatedOffset;
    // The slot of updatedOrderId has not been measured yet.
    bool isBuilding = false;
    // The child has not finished its fade-in.
    bool isNew = false;
    // The position changed by a reorder of the caller's list, not by an insertion or removal
    // before the child: it is still laid out at its old slot and must slide to the new one.
    bool hasSwappedOrder = false;

    bool operator==(const ReorderableEntity &) const = default;
};

// One change a drag made: the dragged child's position before and after.
struct OrderUpdateEntity {
    int originalOrderId = 0;
    int updatedOrderId = 0;

    bool operator==(const OrderUpdateEntity &) const = default;
};
