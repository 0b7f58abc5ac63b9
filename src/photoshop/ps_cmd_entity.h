#pragma once

#include "core/json.h"
#include "model/params.h"
#include "photoshop/enum_ps_cmd.h"

// One Photoshop command with the parameters of its generation.
class PSCmdEntity {
public:
    EnumPSCmd cmd = EnumPSCmd::getConfig;
    Params params;
    Json extra;

    // {"cmd": name, "params": the parameters' JSON, "extra": extra}
    Json toJson() const;
};
