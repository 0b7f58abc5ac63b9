/*
 * Reads and writes the list wrapper object; a missing or non-array "list" gives an empty list,
 * while a bad entry's exception passes through to the caller.
 */
#include "engine/ai_engine_list_entity.h"

#include "core/json.h"
#include "model/typed_json.h"

AIEngineListEntity AIEngineListEntity::fromJson(const Json &map)
{
    AIEngineListEntity entity;
    const auto it = map.find("list");
    if (it != map.end() && it->is_array())
        entity.list = TypedJson::records<AIEngineItemEntity>(*it);
    return entity;
}

Json AIEngineListEntity::toMap() const
{
    Json out = Json::object();
    out["list"] = TypedJson::toJsonList(list);
    return out;
}
