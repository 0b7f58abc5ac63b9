/*
 * Keeps one record per key with two positions: originalOrderId, the settled one, and
 * updatedOrderId, the one the child holds now. New key lists and swaps during a drag change the
 * updated side; handleDragEnd and handleMovingFinished copy it back onto the original side.
 * Offsets are cached per position, not per child, and filled from the boxes the view passes in.
 * Changes the view must show end in rebuild(), which calls the owner's callback.
 */
#include "ui/lists/reorderable_builder.h"

#include <QSet>

#include <algorithm>

namespace {

// Keeps the first occurrence of each key: "a", "", "b", "a" gives "a", "b", at positions 0 and 1.
QStringList acceptedKeys(const QStringList &keys)
{
    QStringList accepted;
    QSet<QString> seen;
    for (const QString &key : keys) {
        if (key.isEmpty() || seen.contains(key))
            continue;
        seen.insert(key);
        accepted.append(key);
    }
    return accepted;
}

// All four edges count as inside: a point on the shared edge of two neighbours hits the first.
bool containsInclusive(const ReorderableEntity &entity, QPointF point)
{
    // Tests the slot the child holds now, not where a running slide shows it, so hits do not
    // depend on animation progress.
    const QPointF topLeft = entity.updatedOffset;
    return point.x() >= topLeft.x() && point.y() >= topLeft.y() && point.x() <= topLeft.x() + entity.size.width()
        && point.y() <= topLeft.y() + entity.size.height();
}

} // namespace

ReorderableBuilder::ReorderableBuilder(RebuildRequest requestRebuild)
    : m_requestRebuild(std::move(requestRebuild))
{
}

void ReorderableBuilder::setChildren(const QStringList &keys)
{
    const QStringList accepted = acceptedKeys(keys);
    // An empty first list counts as the creation too; children that come later then take the path
    // below.
    if (!m_created) {
        m_created = true;
        for (int i = 0; i < accepted.size(); ++i) {
            ReorderableEntity entity;
            entity.key = accepted[i];
            entity.originalOrderId = i;
            entity.updatedOrderId = i;
            entity.isBuilding = true;
            entity.isNew = true;
            m_children.insert(entity.key, entity);
        }
        m_order = accepted;
        rebuild();
        return;
    }

    // Must run before m_children and m_order are replaced, as it compares the new list with them.
    // From a, b, c to a, x, b, c the place is 1, so b and c count as shifted. A pure reorder has
    // no place, so each child that moved is marked as swapped.
    const std::optional<int> place = removedOrAddedOrderId(accepted);
    QHash<QString, ReorderableEntity> children;
    for (int i = 0; i < accepted.size(); ++i) {
        const QString &key = accepted[i];
        const auto known = m_children.constFind(key);
        ReorderableEntity entity;
        entity.key = key;
        if (known == m_children.constEnd()) {
            // Size stays empty and both offsets zero until handleCreated gets a box.
            entity.originalOrderId = i;
            entity.updatedOrderId = i;
            entity.isNew = true;
        } else {
            entity = *known;
            entity.updatedOrderId = i;
            // A position measured earlier supplies its offset at once; an unknown one leaves
            // isBuilding set, which asks the view for handleBuilding.
            const auto cached = m_offsets.constFind(i);
            entity.isBuilding = cached == m_offsets.constEnd();
            if (!entity.isBuilding)
                entity.updatedOffset = *cached;
            entity.isNew = false;
            // A child at or after an insertion or removal is shifted: it is laid out at its new
            // slot at once and only slides in from the old one.
            entity.hasSwappedOrder = entity.originalOrderId != i && (!place || i < *place);
        }
        children.insert(key, entity);
    }
    m_children = std::move(children);
    m_order = accepted;
    // A dragged child that left the list ends the drag here, with no update reported.
    if (m_draggedKey && !m_children.contains(*m_draggedKey))
        m_draggedKey.reset();
    rebuild();
}

// Finds the first key added to a longer list or missing from a shorter one. Lists of equal length
// give nothing, even when one key replaced another.
std::optional<int> ReorderableBuilder::removedOrAddedOrderId(const QStringList &accepted) const
{
    if (m_order.size() < accepted.size()) {
        for (int i = 0; i < accepted.size(); ++i) {
            if (!m_children.contains(accepted[i]))
                return i;
        }
    } else if (m_order.size() > accepted.size()) {
        const QSet<QString> kept(accepted.begin(), accepted.end());
        for (int i = 0; i < m_order.size(); ++i) {
            if (!kept.contains(m_order[i]))
                return i;
        }
    }
    return std::nullopt;
}

std::optional<ReorderableEntity> ReorderableBuilder::entity(const QString &key) const
{
    const auto found = m_children.constFind(key);
    if (found == m_children.constEnd())
        return std::nullopt;
    return *found;
}

QList<ReorderableEntity> ReorderableBuilder::layoutOrder() const
{
    QList<ReorderableEntity> entities;
    entities.reserve(m_order.size());
    for (const QString &key : m_order)
        entities.append(m_children.value(key));
    // Ties are real: after x is inserted at 1 in a, b, c, both x and b have originalOrderId 1, and
    // stability keeps x first.
    std::stable_sort(entities.begin(), entities.end(), [](const ReorderableEntity &a, const ReorderableEntity &b) {
        return a.originalOrderId < b.originalOrderId;
    });
    return entities;
}

std::optional<QPointF> ReorderableBuilder::cachedOffset(int position) const
{
    const auto found = m_offsets.constFind(position);
    if (found == m_offsets.constEnd())
        return std::nullopt;
    return *found;
}

std::optional<ReorderableEntity> ReorderableBuilder::draggedEntity() const
{
    return m_draggedKey ? entity(*m_draggedKey) : std::nullopt;
}

std::optional<QPointF> ReorderableBuilder::offsetOf(int position, std::optional<QRectF> box)
{
    // The first box measured at a position wins; later boxes are ignored until the cache is
    // cleared.
    if (const std::optional<QPointF> cached = cachedOffset(position))
        return cached;
    if (!box)
        return std::nullopt;
    m_offsets.insert(position, box->topLeft());
    return box->topLeft();
}

std::optional<ReorderableEntity> ReorderableBuilder::measure(const QString &key, std::optional<QRectF> box)
{
    std::optional<ReorderableEntity> entity = this->entity(key);
    if (!entity || !box)
        return std::nullopt;
    const std::optional<QPointF> offset = offsetOf(entity->updatedOrderId, box);
    if (!offset)
        return std::nullopt;
    entity->size = box->size();
    entity->updatedOffset = *offset;
    entity->isBuilding = false;
    return entity;
}

std::optional<ReorderableEntity> ReorderableBuilder::handleCreated(const QString &key, std::optional<QRectF> box)
{
    std::optional<ReorderableEntity> entity = measure(key, box);
    if (!entity)
        return std::nullopt;
    // A child measured for the first time has no earlier slot to come from, so both offsets start
    // equal.
    entity->originalOffset = entity->updatedOffset;
    store(*entity);
    return entity;
}

std::optional<ReorderableEntity> ReorderableBuilder::handleBuilding(const QString &key, std::optional<QRectF> box)
{
    const std::optional<ReorderableEntity> entity = measure(key, box);
    if (!entity)
        return std::nullopt;
    store(*entity);
    rebuild();
    return entity;
}

void ReorderableBuilder::handleDragStarted(const QString &key)
{
    if (!m_children.contains(key))
        return;
    m_draggedKey = key;
    rebuild();
}

void ReorderableBuilder::checkForCollisions(QPointF point)
{
    if (!m_draggedKey)
        return;
    // A copy, because the swaps below rewrite the stored record while the loop bounds still need
    // the starting position.
    const ReorderableEntity dragged = m_children.value(*m_draggedKey);
    std::optional<ReorderableEntity> hit;
    for (const QString &key : std::as_const(m_order)) {
        if (key == *m_draggedKey)
            continue;
        const ReorderableEntity &candidate = m_children[key];
        if (containsInclusive(candidate, point)) {
            hit = candidate;
            break;
        }
    }
    if (!hit)
        return;
    const int distance = dragged.updatedOrderId - hit->updatedOrderId;
    if (distance >= -1 && distance <= 1) {
        swapWithDragged(hit->key);
        return;
    }
    // Step by step, so every child between the two moves one place toward the dragged one's
    // former position.
    const int step = distance > 0 ? -1 : 1;
    // Dragged from 0 onto a child at 3, the distance is -3 and the step 1: swaps at 1, 2 and 3
    // move those children to 0, 1 and 2 and leave the dragged one at 3.
    for (int position = dragged.updatedOrderId + step; position != hit->updatedOrderId + step; position += step) {
        for (const QString &key : std::as_const(m_order)) {
            if (key != *m_draggedKey && m_children[key].updatedOrderId == position) {
                swapWithDragged(key);
                break;
            }
        }
    }
}

// Needs a drag under way. Position and offset are exchanged together, so each offset stays with
// its position. The dragged child then owns the slot under the pointer, and since collision tests
// skip it, the next move does not swap back.
void ReorderableBuilder::swapWithDragged(const QString &hitKey)
{
    ReorderableEntity hit = m_children.value(hitKey);
    ReorderableEntity dragged = m_children.value(*m_draggedKey);
    const int hitOrder = hit.updatedOrderId;
    const QPointF hitOffset = hit.updatedOffset;
    hit.updatedOrderId = dragged.updatedOrderId;
    hit.updatedOffset = dragged.updatedOffset;
    dragged.updatedOrderId = hitOrder;
    dragged.updatedOffset = hitOffset;
    store(hit);
    store(dragged);
    rebuild();
}

QList<OrderUpdateEntity> ReorderableBuilder::handleDragEnd()
{
    if (!m_draggedKey)
        return {};
    // Copied before the loop makes both positions equal, so the update can still report the old
    // one: a move from 0 to 3 gives {0, 3}. A child dropped where it started gives no update.
    const ReorderableEntity dragged = m_children.value(*m_draggedKey);
    QList<OrderUpdateEntity> updates;
    if (dragged.originalOrderId != dragged.updatedOrderId) {
        for (ReorderableEntity &entity : m_children) {
            entity.originalOrderId = entity.updatedOrderId;
            entity.originalOffset = entity.updatedOffset;
        }
        updates.append(OrderUpdateEntity{dragged.originalOrderId, dragged.updatedOrderId});
    }
    m_draggedKey.reset();
    rebuild();
    return updates;
}

void ReorderableBuilder::handleMovingFinished(const QString &key, std::optional<QRectF> box)
{
    std::optional<ReorderableEntity> entity = this->entity(key);
    // Settling during a drag would overwrite the original position that handleDragEnd compares
    // with.
    if (!entity || m_draggedKey)
        return;
    QPointF offset = entity->updatedOffset;
    // A swapped child keeps the offset it was given; a shifted one takes the cached or measured
    // offset of its position.
    if (!entity->hasSwappedOrder) {
        const std::optional<QPointF> measured = offsetOf(entity->updatedOrderId, box);
        if (!measured)
            return;
        offset = *measured;
        if (box)
            entity->size = box->size();
    }
    entity->originalOffset = offset;
    entity->updatedOffset = offset;
    entity->originalOrderId = entity->updatedOrderId;
    entity->hasSwappedOrder = false;
    store(*entity);
    rebuild();
}

void ReorderableBuilder::handleOpacityFinished(const QString &key)
{
    const auto found = m_children.find(key);
    if (found != m_children.end())
        found->isNew = false;
}

void ReorderableBuilder::invalidateSlots()
{
    // Both steps are needed: the flag makes the view measure again, and clearing the cache stops
    // offsetOf from answering with the old slot.
    for (ReorderableEntity &entity : m_children)
        entity.isBuilding = true;
    m_offsets.clear();
    rebuild();
}

void ReorderableBuilder::store(const ReorderableEntity &entity)
{
    m_children.insert(entity.key, entity);
}

void ReorderableBuilder::rebuild()
{
    if (m_requestRebuild)
        m_requestRebuild();
}
