/*
 * Gives each newly built state a text controller, never null.
 */
#include "expand/extend_image_panel_state.h"

#include "core/text_controller.h"

ExtendImagePanelState::ExtendImagePanelState()
    : promptController(std::make_shared<TextController>())
{
}
