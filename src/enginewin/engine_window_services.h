#pragma once

#include <memory>

class AIEngineManager;
class AIFactory;
class I18N;
class IEngineWindowLink;
class IMainWindowLink;
class LoadingManager;
class UIX;
class WebLinkOpener;

// What the engine tool windows' logic takes of their window: the engine list and the factory of
// its engines, the main window, the window's toasts, loading layer, texts and web pages.
struct EngineWindowServices {
    std::shared_ptr<AIEngineManager> engines;
    std::shared_ptr<AIFactory> factory;
    // Whether the main window generates, the usage log and calls to other windows.
    std::shared_ptr<IEngineWindowLink> link;
    // Confirms a close asked for by the close-dialog hot key.
    std::shared_ptr<IMainWindowLink> mainWindow;
    std::shared_ptr<UIX> uix;
    std::shared_ptr<LoadingManager> loading;
    // Reloaded on "change_lang"; none keeps the language.
    std::shared_ptr<I18N> texts;
    // Opens the windows' help links.
    std::shared_ptr<const WebLinkOpener> web;
    bool dragResizeEnabled = false;
};
