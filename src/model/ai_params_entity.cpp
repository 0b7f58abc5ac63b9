/*
 * Starts a generation's parameters with a time-based id, and decides from the operation whether a
 * selection is needed and which size applies.
 */
#include "model/ai_params_entity.h"

#include <QDateTime>

AIParamsEntity::AIParamsEntity()
    : pid(QString::number(QDateTime::currentMSecsSinceEpoch()))
{
}

bool AIParamsEntity::needRect() const
{
    switch (operateKey) {
    case AIOperateKey::expand_pic:
        return false;
    case AIOperateKey::text_to_pic:
        return followSelection;
    default:
        return true;
    }
}

// expand_pic needs no selection, yet it takes its size from selectionSize like the other
// operations.
bool AIParamsEntity::usesOwnSize() const
{
    return operateKey == AIOperateKey::text_to_pic && !followSelection;
}

int AIParamsEntity::generateWidth() const
{
    // value(0) gives 0 rather than failing when the list is empty.
    return usesOwnSize() ? width : selectionSize.value(0);
}

int AIParamsEntity::generateHeight() const
{
    return usesOwnSize() ? height : selectionSize.value(1);
}
