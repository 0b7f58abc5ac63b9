/*
 * Converts one style with the typed readers. `picked` is neither read nor written, so a picked
 * item comes back from JSON with the mark false and no longer equals the original.
 */
#include "model/pic_item.h"

#include "model/typed_json.h"

PicItem PicItem::fromJson(const Json &map)
{
    TypedJson::requireObject(map, "PicItem");
    PicItem item;
    item.img = TypedJson::text(map, "img");
    item.resVersion = TypedJson::integer(map, "res_version");
    item.id = TypedJson::integer(map, "id");
    item.extraData = TypedJson::object(map, "extra_data");
    return item;
}

Json PicItem::toJson() const
{
    return Json{
        {"img", img.toStdString()},
        {"res_version", resVersion},
        {"id", id},
        {"extra_data", extraData},
    };
}
