#pragma once

#include "core/json_fwd.h"

#include <QString>

// One checkpoint of a Stable Diffusion web service, as the engine configuration file keeps it.
class StableDiffusionModel {
public:
    QString title;
    QString model_name;
    QString sha256;

    // Lenient: each key as text ("" when missing; numbers and booleans in their text form).
    static StableDiffusionModel fromJson(const Json &map);
    Json toJson() const;
    bool operator==(const StableDiffusionModel &) const = default;
};
