#pragma once

#include "core/json_fwd.h"

#include <QtGlobal>

// The usage log's run-time record: the first counted second (seconds since the epoch, 0 = not
// yet) and the counted seconds of run time over all runs.
struct AliLogExtraParamEntity {
    qint64 firstStartTime = 0;
    qint64 totalGameTime = 0;

    // A missing key reads as 0; a present one must be an integer.
    static AliLogExtraParamEntity fromJson(const Json &json);
    Json toJson() const;
};
