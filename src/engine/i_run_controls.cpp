// IRunControls: what the road of a generation run asks of the driver that runs it.

#include "engine/i_run_controls.h"

bool IRunControls::accepted(const AITaskResult &result)
{
    return result.isSuc() && result.data && std::holds_alternative<AiTaskInfo>(*result.data);
}
