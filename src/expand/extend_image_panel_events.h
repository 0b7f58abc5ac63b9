#pragma once

// The expand panel's events.
struct ExtendImagePanelEvent {};

struct ExtendImagePanelInitEvent : ExtendImagePanelEvent {};
struct ExtendImagePanelRefreshEvent : ExtendImagePanelEvent {};
// Opens the prompt words window on the panel's prompts.
struct ExtendImageHintEvent : ExtendImagePanelEvent {};
struct ExtendImagePanelHoverEvent : ExtendImagePanelEvent {
    int index = -1;
};
