#pragma once

#include "core/page_state.h"
#include "core/text_controller.h"
#include "engine/ai_engine_item_entity.h"
#include "model/ai_conn_state.h"
#include "model/prompt_word_list_item.h"

#include <QList>

#include <memory>
#include <optional>

class AbsAIEngine;
class CancelToken;

// The generation panel's page state. A clone shares the controllers, the word lists' values and
// the engine object; what the generation itself holds lives in the window's AIPanelManager.
class IndexState : public StateBase<IndexState> {
public:
    std::shared_ptr<TextController> promptEditCtrl = std::make_shared<TextController>();
    std::shared_ptr<TextController> negativePromptEditCtrl = std::make_shared<TextController>();
    std::shared_ptr<TextController> widthEditCtrl = std::make_shared<TextController>();
    std::shared_ptr<TextController> heightEditCtrl = std::make_shared<TextController>();
    AIConnState connState = AIConnState::connecting;
    std::optional<AIEngineItemEntity> curEngineCfg;
    std::shared_ptr<AbsAIEngine> aiEngine;
    std::shared_ptr<CancelToken> connCancelToken;
    QList<PromptWordListItem> promptArr;
    QList<PromptWordListItem> negativePromptArr;
    // How the prompt generator opens by hot key; empty while its hot key is off.
    QString promptHotkeyHint;
};
