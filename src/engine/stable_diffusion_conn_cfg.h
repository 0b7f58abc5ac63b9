#pragma once

#include "core/json_fwd.h"

#include <QString>

#include <optional>

// The connection of an engine-list entry: the web service's base address ("" for the cloud and
// private engines).
class StableDiffusionConnCfg {
public:
    std::optional<QString> host;

    static StableDiffusionConnCfg defCfg(const QString &host);

    // Must be an object; "host", when present and not null, must be a text (else JsonTypeError).
    // A missing "host" leaves the connection without one.
    static StableDiffusionConnCfg fromJson(const Json &map);
    Json toJson() const;
    bool operator==(const StableDiffusionConnCfg &) const = default;
};
