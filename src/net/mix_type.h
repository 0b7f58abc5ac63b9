#pragma once

#include "core/json_fwd.h"

#include <QString>

#include <optional>

// A style category of the art-fusion window (and, as ArtFontType, a font style category). Values
// are read typed: a present value must have its type.
struct MixType {
    std::optional<QString> name;
    std::optional<qint64> id;

    static MixType fromJson(const Json &json);
    Json toJson() const;
};
