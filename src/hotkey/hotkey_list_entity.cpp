/*
 * Converts the whole set to and from an object with one "list" array, leaving the handling of a
 * single record to HotkeyItemEntity.
 */
#include "hotkey/hotkey_list_entity.h"

#include "core/json.h"

#include <stdexcept>

Json HotkeyListEntity::toJson() const
{
    Json records = Json::array();
    for (const HotkeyItemEntity &item : list)
        records.push_back(item.toJson());
    return Json{{"list", records}};
}

HotkeyListEntity HotkeyListEntity::fromJson(const Json &json, int *skipped)
{
    HotkeyListEntity entity;
    int left = 0;
    // A missing or null "list", or a value that is no object, gives an empty set without an error.
    const Json records = json.is_object() ? json.value("list", Json::array()) : Json::array();
    if (!records.is_array() && !records.is_null())
        throw std::invalid_argument("\"list\" is not a list");
    if (records.is_array()) {
        for (const Json &record : records) {
            // Readable records keep their relative order when one between them is left out.
            if (std::optional<HotkeyItemEntity> item = HotkeyItemEntity::fromJson(record))
                entity.list.append(std::move(*item));
            else
                ++left;
        }
    }
    if (skipped)
        *skipped = left;
    return entity;
}
