#pragma once

#include "core/json_fwd.h"
#include "photoshop/photoshop_item.h"

#include <QList>
#include <QString>

#include <optional>

// The user's list of Photoshop installations, as "photoshop_setting_config.json" holds it. The
// entry at `current_index` is the current installation and `current_name` is its name.
class PhotoshopSettingConfig {
public:
    std::optional<QList<PhotoshopItem>> photoshops;  // absent: written as null
    QString current_name;
    int current_index = 0;

    bool isEmpty() const { return !photoshops || photoshops->isEmpty(); }
    // The current entry, none when the index names no entry.
    std::optional<PhotoshopItem> current() const;
    // The list with an index that names an entry: one outside a list that has entries becomes the
    // first entry named `current_name`, else the first entry, and the name follows it.
    PhotoshopSettingConfig repaired() const;

    // "photoshops" missing or null is absent; a value of another type throws.
    static PhotoshopSettingConfig fromJson(const Json &map);
    Json toJson() const;

    bool operator==(const PhotoshopSettingConfig &) const = default;
};
