#pragma once

#include "core/json_fwd.h"

#include <QString>

// The answer to a Photoshop command: from the plug-in's callback file, or made locally when the
// command never reached Photoshop (then with an empty message and tag).
class PSCmdResponseEntity {
public:
    int code = 0;
    QString msg;
    QString callbackTag;

    static PSCmdResponseEntity local(int code) { return PSCmdResponseEntity{code, {}, {}}; }

    // Lenient: a missing or mistyped value reads as 0 or "".
    static PSCmdResponseEntity fromJson(const Json &map);
    Json toJson() const;

    bool operator==(const PSCmdResponseEntity &) const = default;
};
