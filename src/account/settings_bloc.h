#pragma once

#include "account/settings_events.h"
#include "account/settings_state.h"
#include "core/base_bloc.h"
#include "fleet/enum_window.h"

#include <qcoro/qcorotask.h>

#include <functional>

// The settings screen's logic: opens the Photoshop settings, hotkey and test windows, shows the
// language dialog, and signs out. It redraws after every language change.
class SettingsBloc : public BaseBloc<SettingsState> {
    Q_OBJECT
public:
    struct Collaborators {
        // Opens the tool window of a kind, or focuses it when it is open.
        std::function<QCoro::Task<>(EnumWindow kind)> launchWindow;
        std::function<void()> showLanguageDialog;
        // The account's own sign-out: the token leaves memory, the secret store and the
        // preferences, and the request layer forgets it.
        std::function<void()> signOut;
        // Replaces the main page with the login route.
        std::function<void()> openLogin;
    };

    SettingsBloc(RouteSettings settings, Collaborators collaborators);

    void refresh() override;

private:
    void signOut();

    Collaborators m_with;
};
