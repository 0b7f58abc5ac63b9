#pragma once

#include "panel/image_gen_item_bloc.h"
#include "panel/index_bloc.h"

#include <functional>
#include <memory>

class AIPanelManager;
class I18N;
class TipDialogWidgets;
class UIX;

// What the generation panel's page needs of its window, filed in the registry by the main
// window's start-up: the maker of the panel's logic (with the window's Photoshop gate, dialogs,
// windows and lists), the tiles' collaborators, the texts and the confirmations.
struct GenerationPanelServices {
    static constexpr const char *serviceName = "GenerationPanelServices";

    // Each page makes its own logic object.
    std::function<std::unique_ptr<IndexBloc>()> makeBloc;
    std::shared_ptr<AIPanelManager> holder;
    ImageGenItemBloc::Collaborators tiles;
    std::shared_ptr<I18N> texts;
    std::shared_ptr<TipDialogWidgets> tipDialogs;
    // The engine list window and the web pages the panel links to.
    std::shared_ptr<IPanelWindows> windows;
    // The window's toasts: a web link no browser takes is copied and shown in one.
    std::shared_ptr<UIX> uix;
    // The usage event of the generate-again button.
    std::shared_ptr<IUsageLogSink> usage;
};
