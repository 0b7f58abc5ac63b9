#pragma once

#include "core/json_fwd.h"

// Small flags that must survive a restart and are not preferences.
class GlobalDataEntity {
public:
    int cropUserGuide = 0;  // how far the user has gone through the crop window's guide

    // Lenient: a missing or mistyped value reads as 0.
    static GlobalDataEntity fromJson(const Json &map);
    Json toJson() const;
    bool operator==(const GlobalDataEntity &) const = default;
};
