#pragma once

#include "platform/abs_bridge_caller.h"

#include <functional>
#include <memory>

class AdSplashReporter;
class BackNavigator;
class PlatformDialogs;

// The program's handler of the native side's named events: the back button, focus and network
// changes, and the splash advertisement's reports.
class PlatformCaller : public AbsBridgeCaller, public std::enable_shared_from_this<PlatformCaller> {
public:
    struct Collaborators {
        // Null until the window has a router: a back press then does nothing.
        std::shared_ptr<BackNavigator> navigator;
        std::shared_ptr<PlatformDialogs> dialogs;
        // Null: the reports are dropped.
        std::shared_ptr<AdSplashReporter> adSplash;
        // Asks the system to end the application.
        std::function<void()> quitApplication;
    };

    explicit PlatformCaller(Collaborators collaborators);

    bool hasCaller(const QString &method, const QString &text) override;
    void handleResp(const QString &method, const QString &text) override;

    // True while the quit dialog of a back press is showing.
    bool quitDialogShowing() const { return m_quitDialogShowing; }

private:
    void onBackPressed();
    void askToQuit();

    Collaborators m_collaborators;
    bool m_quitDialogShowing = false;
};
