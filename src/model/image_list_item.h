#pragma once

#include "core/json_fwd.h"
#include "model/params.h"
#include "model/ps_config.h"

#include <QString>

// One generated picture of a result list or history, with the records of its generation.
class ImageListItem {
public:
    Params params;
    QString pid;
    bool isHover = false;  // the pointer is over the item's tile
    PSConfig psConfig;

    // The result picture, the geometry file and the resized copy in the export folder.
    QString aiImg() const;
    QString configPath() const;
    QString resizeImg() const;

    // Typed: "params" and "psConfig" must be objects or null, "pid" a text, "isHover" a bool.
    static ImageListItem fromJson(const Json &map);
    Json toJson() const;
    bool operator==(const ImageListItem &) const = default;
};
