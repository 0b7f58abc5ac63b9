#pragma once

#include "core/json_fwd.h"

#include <QString>

// One Photoshop installation of the user's list. Stored under the keys "path", "name", "dir",
// "exec", in this order.
class PhotoshopItem {
public:
    QString path;  // the executable (Windows, Linux) or the application bundle (macOS)
    QString name;  // the user's note, shown as the installation's title
    QString dir;   // the installation folder the plug-in paths are built from
    QString exec;  // the executable's or the bundle's file name; empty until the path was derived

    // `dir` without one leading double quote, which older lists carry. Every plug-in path is built
    // from this, never from `dir`.
    QString getDir() const;

    // Typed: each key must be a text (missing counts as ""); another type throws.
    static PhotoshopItem fromJson(const Json &map);
    Json toJson() const;

    bool operator==(const PhotoshopItem &) const = default;
};
