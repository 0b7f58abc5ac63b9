#pragma once

#include <QString>

#include <optional>

// The ControlNet model that shapes an art fusion. Do not reorder: the index is what the model
// cards of the advanced dialog exchange. The engine configuration stores a model by its name.
enum class ArtFusionModel { Canny, SoftEdge, Depth };

namespace ArtFusionModels {

// The ControlNet module the request names: "canny", "softedge_pidinet" or "depth".
QString module(ArtFusionModel model);
// The value's name as the engine configuration stores it ("Canny", ...).
QString name(ArtFusionModel model);
std::optional<ArtFusionModel> fromName(const QString &name);

} // namespace ArtFusionModels
