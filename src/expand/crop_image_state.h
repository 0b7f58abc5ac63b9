#pragma once

#include "core/page_state.h"
#include "model/image_list_item.h"
#include "toolwin/base_ai_state.h"

#include <QString>

#include <memory>
#include <optional>

class EditData;
class TextController;

// The crop and expand window's state. Every clone shares the editor's geometry, the engine's
// configuration and the advanced dialog's text controllers with its source, so the views always
// show the live values.
class CropImageState : public StateBase<CropImageState, BaseAIState> {
public:
    CropImageState();

    // The launch arguments: "params" and "psConfig" of the export folder the window works on.
    void init(const RouteSettings &route);

    bool isDragResizeEnabled = false;
    // The extended picture the generating view shows; empty: none.
    QString previewPath;
    std::shared_ptr<EditData> editData;
    // The history result the result view shows; none: the editor.
    std::optional<ImageListItem> selectedItem;
    int selectedTab = 0;        // 0 settings, 1 history
    int resultLayerHover = 0;   // 1 while the pointer is over the result picture
    std::shared_ptr<TextController> randomSeedCtrl;
    std::shared_ptr<TextController> samplingStepEditCtrl;
    std::shared_ptr<TextController> textStrengthEditCtrl;
    std::shared_ptr<TextController> picDiffEditCtrl;
};
