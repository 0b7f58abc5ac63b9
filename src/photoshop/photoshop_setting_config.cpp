/*
 * Reads, writes and mends the list of installations and the choice of the current one. fromJson
 * takes the index as stored, without a range check; current answers none for a bad one, and
 * repaired returns a copy with a usable one.
 */
#include "photoshop/photoshop_setting_config.h"

#include "core/json.h"
#include "model/typed_json.h"

std::optional<PhotoshopItem> PhotoshopSettingConfig::current() const
{
    if (!photoshops || current_index < 0 || current_index >= photoshops->size())
        return std::nullopt;
    return photoshops->at(current_index);
}

PhotoshopSettingConfig PhotoshopSettingConfig::repaired() const
{
    // An empty list has nothing to point at and is returned with its index as it is. A valid index
    // also wins over a name that disagrees with it.
    if (isEmpty() || current())
        return *this;
    PhotoshopSettingConfig fixed = *this;
    // Stands if no name matches. With entries A, B, C and index 7, the name "B" gives index 1,
    // while the name "X" gives index 0 and the name becomes "A".
    fixed.current_index = 0;
    for (qsizetype i = 0; i < photoshops->size(); ++i) {
        if (photoshops->at(i).name == current_name) {
            fixed.current_index = int(i);
            break;
        }
    }
    fixed.current_name = photoshops->at(fixed.current_index).name;
    return fixed;
}

PhotoshopSettingConfig PhotoshopSettingConfig::fromJson(const Json &map)
{
    TypedJson::requireObject(map, "PhotoshopSettingConfig");
    PhotoshopSettingConfig config;
    if (const std::optional<Json> list = TypedJson::optionalList(map, "photoshops"))
        config.photoshops = TypedJson::records<PhotoshopItem>(*list);
    config.current_name = TypedJson::text(map, "current_name");
    config.current_index = static_cast<int>(TypedJson::integer(map, "current_index"));
    return config;
}

Json PhotoshopSettingConfig::toJson() const
{
    Json map = Json::object();
    // An absent list is written as null, which fromJson reads back as absent.
    map["photoshops"] = photoshops ? TypedJson::toJsonList(*photoshops) : Json(nullptr);
    map["current_name"] = current_name.toStdString();
    map["current_index"] = current_index;
    return map;
}
