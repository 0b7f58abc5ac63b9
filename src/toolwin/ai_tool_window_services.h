#pragma once

#include "toolwin/base_ai_bloc.h"

#include <memory>

class I18N;
class ImageLoaderX;
class WebLinkOpener;

// What an AI tool window's page needs of its window, filed in the registry by the tool window's
// start-up: the collaborators of its generation cycle (less the window's id and operation, which
// are the page's), and what its shared views show with.
struct AIToolWindowServices {
    static constexpr const char *serviceName = "AIToolWindowServices";

    BaseAIBloc::Collaborators cycle;
    std::shared_ptr<ImageLoaderX> images;
    // Opens the windows' help links.
    std::shared_ptr<const WebLinkOpener> web;

    // The cycle's collaborators for the window `windowId`, generating `operation`.
    BaseAIBloc::Collaborators cycleFor(int windowId, AIOperateKey operation) const
    {
        BaseAIBloc::Collaborators made = cycle;
        made.windowId = windowId;
        made.operation = operation;
        return made;
    }
};
