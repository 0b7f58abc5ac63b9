#pragma once

#include "core/page_state.h"
#include "model/image_list_item.h"

#include <memory>

// The result tile's page state. The item is the panel's own (AIPanelManager::imgList), shared so
// its hover flag outlives the tile's rebuilds.
class ImageGenItemState : public StateBase<ImageGenItemState> {
public:
    std::shared_ptr<ImageListItem> item;
};

// The result tile's events.
struct ImageGenItemInitEvent {};
struct ImageGenItemRefreshEvent {};
struct InsertPSEvent {};
struct ImageGenItemDownloadEvent {};
struct ImageGenItemDeleteEvent {
    std::shared_ptr<ImageListItem> item;
};
