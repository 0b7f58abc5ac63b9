#include "expand/extend_image_panel_state.h"

#include "ui/text_controller.h"

ExtendImagePanelState::ExtendImagePanelState()
    : promptController(std::make_shared<TextController>())
{
}
