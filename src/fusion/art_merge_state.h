#pragma once

#include "model/pic_item.h"
#include "toolwin/base_ai_state.h"

#include <QString>

#include <memory>

// The art fusion window's state: the exported picture, the style it is fused with, and the
// pointer's hover and compare flags (0 or 1, toggled by the enter and leave of one control).
// A clone shares the style item with its source.
class ArtMergeState : public StateBase<ArtMergeState, BaseAIState> {
public:
    // The window has its own resize edges (a frameless window).
    bool isDragResizeEnabled = false;
    int styleHover = 0;
    int resultLayerHover = 0;
    int compareState = 0;
    // The exported picture; empty when the window was opened without one.
    QString img;
    std::shared_ptr<PicItem> styleItem = std::make_shared<PicItem>();
};
