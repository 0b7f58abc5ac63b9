/*
 * Derives a result's file paths from its generation parameters, and converts the item with its
 * nested records to and from JSON. Paths are computed on each call, so they follow later changes
 * to params.
 */
#include "model/image_list_item.h"

#include "core/json.h"
#include "model/typed_json.h"

QString ImageListItem::aiImg() const
{
    // Joined without a separator, so outputFolder must end with "/": "/export/5/" and "ai.png"
    // give "/export/5/ai.png".
    return params.outputFolder + params.ai_file_name;
}

QString ImageListItem::configPath() const
{
    return params.outputFolder + params.config_file_name;
}

QString ImageListItem::resizeImg() const
{
    // The prefix goes before the file name, as in "resize_ai.png", so ai_file_name must hold no
    // folder part.
    return params.outputFolder + QStringLiteral("resize_") + params.ai_file_name;
}

ImageListItem ImageListItem::fromJson(const Json &map)
{
    TypedJson::requireObject(map, "ImageListItem");
    ImageListItem item;
    // A null record reads as its reader's defaults, like an absent one.
    item.params = Params::fromJson(TypedJson::object(map, "params"));
    item.pid = TypedJson::text(map, "pid");
    item.isHover = TypedJson::boolean(map, "isHover");
    item.psConfig = PSConfig::fromJson(TypedJson::object(map, "psConfig"));
    return item;
}

Json ImageListItem::toJson() const
{
    return Json{
        {"params", params.toJson()},
        {"pid", pid.toStdString()},
        {"isHover", isHover},
        {"psConfig", psConfig.toJson()},
    };
}
