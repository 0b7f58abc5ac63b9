#pragma once

#include "model/image_list_item.h"
#include "toolwin/base_ai_events.h"

// The crop and expand window's own events. The advanced dialog adds the advanced settings'
// events (winkit/sd_advance_events.h) to the same logic object.
struct CropImageEvent : BaseAIEvent {};

struct CropImageInitEvent : CropImageEvent {};
struct CropImageRefreshEvent : CropImageEvent {};
struct DownloadPicEvent : CropImageEvent {
    ImageListItem item;
};
struct SelectTabEvent : CropImageEvent {
    int index = 0;
};
struct ClickUserGuidEvent : CropImageEvent {};
struct ChangeResultLayerOnMouseStateEvent : CropImageEvent {};
