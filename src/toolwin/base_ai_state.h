#pragma once

#include "core/base_window_bloc.h"
#include "engine/ai_engine_item_entity.h"
#include "model/ai_conn_state.h"
#include "model/params.h"
#include "model/ps_config.h"

#include <memory>
#include <optional>

class AbsAIEngine;
class CancelToken;
class ImageListItem;
class StableDiffusionGlobalCfg;

// The state every AI tool window's state derives from (StateBase<Derived, BaseAIState>): the
// engine it generates with, the export folder of its generation and the result of its latest run.
// A clone shares the engine, the configuration and the result item with its source. What the
// generation itself holds (state, progress, task) lives in the window's AIPanelManager, the
// running request's token in the generation driver.
class BaseAIState : public BaseWindowState {
public:
    // The engine made for the current engine-list entry; replaced on every focus.
    std::shared_ptr<AbsAIEngine> aiEngine;
    // The engine's configuration; a derived window fills and uses it.
    std::shared_ptr<StableDiffusionGlobalCfg> globalCfg;
    AIConnState connState = AIConnState::connecting;
    std::optional<AIEngineItemEntity> curEngineCfg;
    // The running connection test's token.
    std::shared_ptr<CancelToken> connCancelToken;
    // The export folder of the generation and its file names; the derived window sets those of
    // the picture it works on before the first generation.
    Params params;
    std::optional<PSConfig> psConfig;
    // The result of the latest run: none while it starts, set when a server accepted its task or
    // when its picture is there, none again when it failed or was cancelled.
    std::shared_ptr<ImageListItem> resItem;
    // The slow-generation banner shows.
    bool longTimeTip = false;
};
