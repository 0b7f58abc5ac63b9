#pragma once

#include "core/json_fwd.h"
#include "engine/stable_diffusion_model.h"

#include <QList>
#include <QString>

#include <optional>

// The connection part of an engine configuration file: the web service's base address and the
// model list last read from it.
class StableDiffusion {
public:
    QString host;
    QList<StableDiffusionModel> modelList;

    // The Stable Diffusion web service's own default: the local machine on port 7860.
    static QString defaultHost();
    // `host`, or defaultHost() when none is given; no models.
    static StableDiffusion defCfg(const std::optional<QString> &host = std::nullopt);

    // Lenient: "host" as text, "modelList" as a list ("" and [] when missing or mistyped). A model
    // that is not an object cannot be read (throws JsonTypeError).
    static StableDiffusion fromJson(const Json &map);
    Json toJson() const;
    bool operator==(const StableDiffusion &) const = default;
};
