/*
 * Converts an installation record to and from JSON and gives the folder form that paths are built
 * from. The stored `dir` passes through both conversions untouched, so a leading quote survives
 * loading and saving.
 */
#include "photoshop/photoshop_item.h"

#include "core/json.h"
#include "model/typed_json.h"

// Drops one quote at most: "C:\PS with an opening quote gives C:\PS, and a closing quote would
// stay.
QString PhotoshopItem::getDir() const
{
    return dir.startsWith(QLatin1Char('"')) ? dir.mid(1) : dir;
}

PhotoshopItem PhotoshopItem::fromJson(const Json &map)
{
    TypedJson::requireObject(map, "PhotoshopItem");
    PhotoshopItem item;
    item.path = TypedJson::text(map, "path");
    item.name = TypedJson::text(map, "name");
    item.dir = TypedJson::text(map, "dir");
    item.exec = TypedJson::text(map, "exec");
    return item;
}

Json PhotoshopItem::toJson() const
{
    Json map = Json::object();
    map["path"] = path.toStdString();
    map["name"] = name.toStdString();
    map["dir"] = dir.toStdString();
    map["exec"] = exec.toStdString();
    return map;
}
