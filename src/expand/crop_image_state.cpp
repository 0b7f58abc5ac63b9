#include "expand/crop_image_state.h"

#include "core/json.h"
#include "core/text_controller.h"
#include "expand/edit_data.h"

CropImageState::CropImageState()
    : editData(std::make_shared<EditData>())
    , randomSeedCtrl(std::make_shared<TextController>())
    , samplingStepEditCtrl(std::make_shared<TextController>())
    , textStrengthEditCtrl(std::make_shared<TextController>())
    , picDiffEditCtrl(std::make_shared<TextController>())
{
}

void CropImageState::init(const RouteSettings &route)
{
    routeSettings = route;
    const Json &arguments = route.arguments;
    if (!arguments.is_object())
        return;
    if (const auto found = arguments.find("params"); found != arguments.end() && found->is_object())
        params = Params::fromJson(*found);
    if (const auto found = arguments.find("psConfig"); found != arguments.end() && found->is_object())
        psConfig = PSConfig::fromJson(*found);
    // The editor lays its picture out by this geometry: it must be there before the window's
    // first layout, which can come while the engine's connection is still being tested.
    if (psConfig)
        editData->psConfig = *psConfig;
}
