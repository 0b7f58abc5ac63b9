#pragma once

#include "core/page_state.h"
#include "model/prompt_word_list_item.h"

#include <QList>

#include <memory>

class TextController;

// The expand panel's own state: the prompts as word lists, which prompt the box edits, the text
// of the box and the history tile under the pointer. A clone shares the box's text controller.
class ExtendImagePanelState : public StateBase<ExtendImagePanelState> {
public:
    ExtendImagePanelState();

    QList<PromptWordListItem> promptArr;
    QList<PromptWordListItem> negativePromptArr;
    bool isNegative = false;
    std::shared_ptr<TextController> promptController;
    int hoverIndex = -1;
};
