#pragma once

#include "engine/ai_result.h"
#include "model/params.h"
#include "model/ps_config.h"

// Bus events of a cloud generation whose task has been given a machine: the poll's result (its
// params and body carry the submitted request and the machine's address and token), with the
// generation's files and geometry. The window that polls posts it to itself and hands the job to
// the machine when it arrives.

// In the main window.
struct GetAIMachine {
    AITaskResult result;
    Params params;
    PSConfig psConfig;
};

// In an AI tool window.
struct GetAIMachineSub {
    AITaskResult result;
    Params params;
    PSConfig psConfig;
};
