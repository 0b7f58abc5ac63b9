#pragma once

#include "ui/lists/reorderable_entity.h"

#include <QHash>
#include <QList>
#include <QRectF>
#include <QStringList>

#include <functional>
#include <optional>

// The logic of a grid whose children the user reorders by dragging: it tracks each child by its
// key, caches the measured slot of every position, swaps the logical positions of the children
// while one is dragged, and reports a changed order once, when the drag ends. It draws nothing:
// ReorderableGrid lays the children out and animates them from these records.
//
// Measurements come in as the child's box in the grid's content coordinates. A slot's offset is
// taken from the first box measured at its position and kept until invalidateSlots(): collision
// tests compare stored rectangles and never measure during a drag.
class ReorderableBuilder {
public:
    // Called whenever the records changed in a way the view must show.
    using RebuildRequest = std::function<void()>;

    explicit ReorderableBuilder(RebuildRequest requestRebuild = {});

    // The caller's children by key, in the caller's order. An empty key and a key that occurred
    // earlier in the list are ignored; positions count only the accepted keys. The first list
    // makes every child new; later lists place insertions, removals and reorders.
    void setChildren(const QStringList &keys);

    // The accepted keys in the order of the caller's list as last processed.
    QStringList keys() const { return m_order; }
    std::optional<ReorderableEntity> entity(const QString &key) const;
    // The records in layout order: ascending originalOrderId, ties kept in the caller's order.
    QList<ReorderableEntity> layoutOrder() const;
    std::optional<QPointF> cachedOffset(int position) const;

    std::optional<ReorderableEntity> draggedEntity() const;
    bool isDragging() const { return m_draggedKey.has_value(); }

    // The first measurement of a child: its slot offset and size. Without a box nothing changes.
    std::optional<ReorderableEntity> handleCreated(const QString &key, std::optional<QRectF> box);
    // A later measurement of a child whose updated slot was unknown (isBuilding).
    std::optional<ReorderableEntity> handleBuilding(const QString &key, std::optional<QRectF> box);

    void handleDragStarted(const QString &key);
    // A pointer move during a drag, in content coordinates. Over another child, the dragged child
    // takes that child's position and the children between move one place toward its old one.
    void checkForCollisions(QPointF point);
    // The pointer release: the layout adopts the logical order and the change, if any, is answered
    // (one update with the dragged child's positions before and after). Nothing without a drag.
    QList<OrderUpdateEntity> handleDragEnd();

    // A slide of the child finished while no drag is under way: it settles at its new slot.
    void handleMovingFinished(const QString &key, std::optional<QRectF> box);
    void handleOpacityFinished(const QString &key);

    // The slots moved (the grid's geometry changed): every child is measured again.
    void invalidateSlots();

private:
    std::optional<QPointF> offsetOf(int position, std::optional<QRectF> box);
    // The entity with its updated slot and size measured from `box`; not stored.
    std::optional<ReorderableEntity> measure(const QString &key, std::optional<QRectF> box);
    void store(const ReorderableEntity &entity);
    void swapWithDragged(const QString &hitKey);
    std::optional<int> removedOrAddedOrderId(const QStringList &accepted) const;
    void rebuild();

    RebuildRequest m_requestRebuild;
    bool m_created = false;
    QStringList m_order;
    QHash<QString, ReorderableEntity> m_children;
    QHash<int, QPointF> m_offsets;
    std::optional<QString> m_draggedKey;
};
