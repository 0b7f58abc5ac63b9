#pragma once

#include "core/json_fwd.h"
#include "engine/ai_engine_item_entity.h"

#include <QList>

// The content of "ai_cfg.json": the engine entries in display order.
class AIEngineListEntity {
public:
    QList<AIEngineItemEntity> list;

    static AIEngineListEntity newEntity() { return {}; }
    // A non-empty array under "list" gives its entries (each must be readable, else
    // JsonTypeError); anything else an empty list.
    static AIEngineListEntity fromJson(const Json &map);
    Json toMap() const;
};
