/*
 * Maps a model entry to and from a JSON object with the same five keys in both directions, so
 * fromJson() can read back what toJson() writes; the member modelName travels as "model_name".
 */
#include "model/sd_models_entity_item.h"

#include "core/json.h"
#include "core/safe_convert.h"

SDModelsEntityItem SDModelsEntityItem::fromJson(const Json &map)
{
    SDModelsEntityItem item;
    item.title = SafeConvert::asString(map, "title");
    item.modelName = SafeConvert::asString(map, "model_name");
    item.filename = SafeConvert::asString(map, "filename");
    item.sha256 = SafeConvert::asString(map, "sha256");
    item.hash = SafeConvert::asString(map, "hash");
    return item;
}

Json SDModelsEntityItem::toJson() const
{
    return Json{
        {"title", title.toStdString()},
        {"model_name", modelName.toStdString()},
        {"filename", filename.toStdString()},
        {"sha256", sha256.toStdString()},
        {"hash", hash.toStdString()},
    };
}
