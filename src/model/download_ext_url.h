#pragma once

#include "core/json_fwd.h"

#include <QString>

#include <optional>

// Download addresses of the Photoshop plug-in, one per platform.
struct DownloadExtUrl {
    std::optional<QString> macArm;
    std::optional<QString> macIntel;
    std::optional<QString> windows;

    static DownloadExtUrl fromJson(const Json &json);
    Json toJson() const;
};
