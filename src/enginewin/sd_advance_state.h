#pragma once

#include "core/base_window_bloc.h"
#include "core/page_state.h"
#include "model/ai_operate_key.h"
#include "winkit/advanced_input_type.h"

#include <memory>

class AbsAIEngine;
class StableDiffusionAdvanceCfg;
class StableDiffusionGlobalCfg;
class TextController;

// The state of the Stable Diffusion advanced settings window. Every copy shares the engine, its
// configuration (the engine's own object: an edit here is an edit of what the engine saves) and
// the four inputs' texts.
class SdAdvanceState : public StateBase<SdAdvanceState, BaseWindowState> {
public:
    SdAdvanceState();

    // Takes the operation to edit from the route's "currentOperate"; a missing or unknown name
    // gives repaint.
    void init(const RouteSettings &route);

    std::shared_ptr<AbsAIEngine> aiEngine;
    AIOperateKey curOperate = AIOperateKey::repaint;
    std::shared_ptr<TextController> seedController;
    std::shared_ptr<TextController> stepsController;
    std::shared_ptr<TextController> textStrengthController;
    std::shared_ptr<TextController> picDiffController;
    // Null until the first init has read the engine's configuration.
    std::shared_ptr<StableDiffusionGlobalCfg> cfg;
    bool dragResizeEnabled = false;

    // The edited operation's settings; null without a configuration.
    StableDiffusionAdvanceCfg *entry() const;
    const std::shared_ptr<TextController> &controller(AdvancedInputType type) const;
};
