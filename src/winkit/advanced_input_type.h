#pragma once

#include "engine/stable_diffusion_advance_cfg.h"

#include <QString>

#include <optional>

// The three number inputs of the advanced settings window, each bound to one field of an
// operation's settings.
enum class AdvancedInputType { sampling_step, text_strength, pic_diff };

namespace AdvancedInputTypes {

// The field's value; nothing when the settings do not hold it.
std::optional<double> value(const StableDiffusionAdvanceCfg &settings, AdvancedInputType type);
// What the input shows for a missing field: 30 steps, strength 7, difference 0.35.
double fallback(AdvancedInputType type);
// Stores `value`: the two whole-number fields keep its whole part.
void store(StableDiffusionAdvanceCfg &settings, AdvancedInputType type, double value);
// The stored value as its input shows it: whole numbers without a fraction, the difference with at
// least one fraction digit (0.35, 1.0).
QString text(AdvancedInputType type, double value);
// A typed seed: a whole number, optionally negative (surrounding blanks ignored); nothing for any
// other text ("", "-" alone, a minus after a digit, a number too large).
std::optional<qint64> seedOf(const QString &text);

} // namespace AdvancedInputTypes
