#pragma once

#include "core/json_fwd.h"

#include <QString>

// The engine of the user's group: a private task server.
struct GroupConfig {
    QString type;
    QString name;
    QString host;

    static GroupConfig fromJson(const Json &json);
    Json toJson() const;
};
