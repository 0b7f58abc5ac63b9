#pragma once

#include "model/image_list_item.h"
#include "toolwin/base_ai_events.h"

// The art fusion window's own events, beside the generation cycle's.
struct ArtMergeEvent : BaseAIEvent {};

struct ArtMergeInitEvent : ArtMergeEvent {};
struct ArtMergeRefreshEvent : ArtMergeEvent {};
// Each toggles its flag between 0 and 1: the pointer's enter and leave send one each.
struct ChangeOnMouseStateEvent : ArtMergeEvent {};
struct ChangeCompareStateEvent : ArtMergeEvent {};
struct ChangeMergeResultLayerOnMouseStateEvent : ArtMergeEvent {};
// Saves the result picture of `item` to a file the user chooses.
struct DownloadFusionPicEvent : ArtMergeEvent {
    ImageListItem item;
};
