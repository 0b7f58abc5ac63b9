#pragma once

#include "core/json_fwd.h"

#include <QString>

// One entry of a Stable Diffusion engine's model list. Read leniently: engines of many versions
// answer this list.
class SDModelsEntityItem {
public:
    QString title;
    QString modelName;
    QString filename;
    QString sha256;
    QString hash;

    static SDModelsEntityItem fromJson(const Json &map);
    Json toJson() const;
    bool operator==(const SDModelsEntityItem &) const = default;
};
