/*
 * Maps the ControlNet model of a fusion to the module string of the request and to its name in the
 * stored configuration, and reads that name back.
 */
#include "fusion/art_fusion_model.h"

namespace ArtFusionModels {

QString module(ArtFusionModel model)
{
    switch (model) {
    case ArtFusionModel::Canny:
        return QStringLiteral("canny");
    case ArtFusionModel::SoftEdge:
        return QStringLiteral("softedge_pidinet");
    case ArtFusionModel::Depth:
        return QStringLiteral("depth");
    }
    // Reached when the value is outside the enum, for instance cast from a bad index; it counts as
    // Canny.
    return QStringLiteral("canny");
}

QString name(ArtFusionModel model)
{
    switch (model) {
    case ArtFusionModel::Canny:
        return QStringLiteral("Canny");
    case ArtFusionModel::SoftEdge:
        return QStringLiteral("SoftEdge");
    case ArtFusionModel::Depth:
        return QStringLiteral("Depth");
    }
    return QStringLiteral("Canny");
}

// The comparison is exact, case included: "Canny" is found, "canny" gives nullopt.
std::optional<ArtFusionModel> fromName(const QString &text)
{
    for (const ArtFusionModel model : {ArtFusionModel::Canny, ArtFusionModel::SoftEdge, ArtFusionModel::Depth})
        if (name(model) == text)
            return model;
    return std::nullopt;
}

} // namespace ArtFusionModels
