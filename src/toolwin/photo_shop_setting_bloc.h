#pragma once

#include "core/base_window_bloc.h"
#include "toolwin/photo_shop_setting_events.h"
#include "toolwin/photo_shop_setting_state.h"

#include <functional>
#include <memory>

class PhotoshopSettingManager;

// What the settings logic asks of its view: the installation dialog and the window's toasts.
class PhotoShopSettingDialogs {
public:
    struct ConfigRequest {
        PhotoshopItem entry;  // a copy: the dialog's typing never reaches the list unsaved
        bool current = false;
        int index = -1;       // -1 for a new installation
        bool canDelete = false;
    };

    virtual ~PhotoShopSettingDialogs() = default;
    virtual void showConfig(const ConfigRequest &request) = 0;
    virtual void closeConfig() = 0;
    virtual void toast(const QString &message) = 0;
    virtual void toastSaved() = 0;
    // Asks before deleting; `onDelete` runs only on the user's yes.
    virtual void confirmDelete(std::function<void()> onDelete) = 0;
};

// The logic of the Photoshop settings window (window 30): lists the installations, makes one
// current, and adds, changes and deletes them through the installation dialog. Every change is
// saved at once by the store; a refused or failed save keeps the dialog open with its contents.
class PhotoShopSettingBloc : public BaseWindowBloc<PhotoShopSettingState> {
public:
    struct Collaborators {
        PhotoshopSettingManager &store;
        PhotoShopSettingDialogs &dialogs;
        std::shared_ptr<IMainWindowLink> mainWindow;  // may be null: no close through the main window
        LanguageReloader reloadLang;                  // may be empty: the language stays
        bool testEnvironment = false;                 // shows start-up failures as a toast
        bool dragResize = false;
    };

    PhotoShopSettingBloc(const RouteSettings &route, std::shared_ptr<IWindowHandle> window, int windowId,
                         Collaborators collaborators);

    void refresh() override;

private:
    void takeList();

    Collaborators m_with;
};
