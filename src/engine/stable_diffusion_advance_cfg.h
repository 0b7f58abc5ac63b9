#pragma once

#include "core/json_fwd.h"

#include <QString>

#include <optional>

// The generation settings of one AI operation in an engine configuration file. Every field may be
// empty: a file keeps what the settings windows wrote, and a key that is missing or null there
// stays empty (and is written back as null).
class StableDiffusionAdvanceCfg {
public:
    std::optional<QString> model;            // checkpoint ("model_name") the engine switches to
    std::optional<QString> sampling;
    std::optional<qint64> sampling_step;
    std::optional<qint64> text_strength;     // classifier-free guidance scale
    std::optional<qint64> random_seed;
    std::optional<double> pic_diff;          // denoising strength of the similar-picture request
    std::optional<QString> artFusionModel;
    std::optional<double> style_strength;
    std::optional<qint64> detail_strength;
    std::optional<double> textDistort_Strength;
    std::optional<bool> fixHD;

    static constexpr double defaultPicDiff = 0.35;
    static StableDiffusionAdvanceCfg defCfg(double picDiff = defaultPicDiff);

    // Each key with its own JSON type: missing or null gives an empty field; a value of another
    // type (a text for a number, a real for a whole number) throws JsonTypeError. A whole number
    // is accepted for a real.
    static StableDiffusionAdvanceCfg fromJson(const Json &map);
    // The eleven keys in their fixed order; an empty field as null.
    Json toJson() const;
    bool operator==(const StableDiffusionAdvanceCfg &) const = default;
};
