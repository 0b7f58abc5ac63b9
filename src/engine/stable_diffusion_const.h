#pragma once

#include <QStringList>

// The choices the engine settings windows offer.
namespace StableDiffusionConst {

// The samplers, in the order they are offered.
const QStringList &samplingList();
// The cloud engine's one model; shown when an operation's settings name no model.
const QStringList &modelList();
// The seed that stands for a random seed.
constexpr int randomSeed = -1;

} // namespace StableDiffusionConst
