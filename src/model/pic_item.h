#pragma once

#include "core/json.h"

#include <QString>

// One style of the art-fusion style list.
class PicItem {
public:
    QString img;            // address of the style picture
    qint64 resVersion = 0;  // version of the picture
    qint64 id = 0;          // style id
    Json extraData = Json::object();
    // The user chose this file from disk. Only such an item names a local file: a name from the
    // backend is always resolved against the CDN. Never read from or written to JSON.
    bool picked = false;

    // Typed: throws JsonTypeError on a mistyped value.
    static PicItem fromJson(const Json &map);
    Json toJson() const;
    bool operator==(const PicItem &) const = default;
};
