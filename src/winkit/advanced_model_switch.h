#pragma once

#include "model/ai_operate_key.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class AbsAIEngine;
class IEngineWindowLink;
class LoadingManager;
class StableDiffusionGlobalCfg;
class UIX;

// The model pick of an advanced settings screen (the settings window, the expand window's
// dialog): refused while the main window generates; otherwise the operation's "model" is set and
// the service switched under the loading layer, and a failed switch puts the old name back. The
// layer is hidden and a failure's model restored however the switch ends.
namespace AdvancedModelSwitch {

inline constexpr const char *generatingText = "当前AI正在生成中，请稍后再切换模型";
inline constexpr const char *switchingText = "切换模型中，请耐心等待";

struct Parts {
    std::shared_ptr<AbsAIEngine> engine;
    std::shared_ptr<StableDiffusionGlobalCfg> cfg;
    AIOperateKey operation = AIOperateKey::text_to_pic;
    std::shared_ptr<IEngineWindowLink> link;
    std::shared_ptr<UIX> uix;
    std::shared_ptr<LoadingManager> loading;
    // Shown as the layer's tap tip and as a centred toast when the switch starts; none: neither.
    bool announce = false;
};

// True when the switch was tried (whatever its outcome); false when nothing was done (no engine
// or settings, the same model, or a generation running in the main window).
QCoro::Task<bool> run(Parts parts, QString model);

} // namespace AdvancedModelSwitch
