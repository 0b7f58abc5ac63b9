/*
 * Keeps what the advanced settings window edits: init picks the operation from the route, entry
 * finds that operation's settings in the shared configuration, and controller finds the text
 * behind a number input.
 */
#include "enginewin/sd_advance_state.h"

#include "core/text_controller.h"
#include "engine/stable_diffusion_global_cfg.h"

SdAdvanceState::SdAdvanceState()
    : seedController(std::make_shared<TextController>())
    , stepsController(std::make_shared<TextController>())
    , textStrengthController(std::make_shared<TextController>())
    , picDiffController(std::make_shared<TextController>())
{
}

void SdAdvanceState::init(const RouteSettings &route)
{
    routeSettings = route;
    // Null arguments leave the operation as it was; any other kind goes on to be parsed.
    if (route.arguments.is_null())
        return;
    const Json operation = route.arguments.is_object() ? route.arguments.value("currentOperate", Json()) : Json();
    curOperate = AIOperateKeyFromString(operation.is_string() ? QString::fromStdString(operation.get<std::string>())
                                                              : QString());
}

StableDiffusionAdvanceCfg *SdAdvanceState::entry() const
{
    return cfg ? cfg->advanced(curOperate) : nullptr;
}

const std::shared_ptr<TextController> &SdAdvanceState::controller(AdvancedInputType type) const
{
    switch (type) {
    case AdvancedInputType::sampling_step:
        return stepsController;
    case AdvancedInputType::text_strength:
        return textStrengthController;
    case AdvancedInputType::pic_diff:
        // Falls to the last return, so the function has a reference to give for any value.
        break;
    }
    return picDiffController;
}
