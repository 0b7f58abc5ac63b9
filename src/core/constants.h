#pragma once

#include <QString>

#include <functional>
#include <optional>

// Build flags, built-in addresses and the process-wide values every window reads. Each window
// process has its own copy. The built-in addresses are build settings (CMake cache variables);
// the environment overrides them so that tests and the demo can point the program at the
// loopback doubles:
//   PIXVANE_BACKEND_URL  backend host (both build kinds)
//   PIXVANE_CDN_URL      CDN base address (scripts, style pictures)
//   PIXVANE_WEB_URL      web site
//   PIXVANE_EXPAND_TUTORIAL_URL  the expand tutorial video
//   PIXVANE_PS_PORT      the Photoshop plug-in's command service port (61201)
//   PIXVANE_EVENT_PORT   the main window's event service port (61203); 0 lets the main window
//                        take any free port, which it passes on to its tool windows
class Constants {
public:
    // A test build: test backend host, test path prefix, test web site, test script folder.
    static bool debugEnv();
    // Switches the in-app log console on.
    static bool logConsole();
    // A release build: the script library is fetched from the CDN.
    static bool isReleaseMode();
    static bool autoStartPs() { return isReleaseMode(); }
    // Shows the floating-ball row of the settings screen; off unless the build switches it on.
    static bool floatingBall();
    static constexpr bool isIOS = false;

    // The build number and version name this program reports to the backend and the usage log.
    static constexpr int buildNumber = 12;
    static constexpr const char *versionName = "0.4.0";

    static constexpr double mainPanelFactor = 0.7;
    static constexpr double subWindowFactor = 0.8;
    static constexpr bool subWindowAlwaysOnTop = false;

    static QString domainRelease();
    static QString domainDebug();
    // The backend host of this build: domainDebug() in test builds, else domainRelease().
    static QString backendHost();
    static QString qiniuDomain();
    static QString webUrl();
    // The expand tutorial video (a page of the web site) the generation panel links to.
    static QString expandTutorial();

    // The one-tap login of development builds: an account that is a build setting, empty unless
    // the build names one. A release build carries none, whatever its settings.
    struct TestAccount {
        QString account;
        QString password;
    };
    static std::optional<TestAccount> testAccount();

    // The web site of the user's account: what the account service answers (the web address of
    // the login data) once start-up connected it, else webUrl().
    static QString webHost();
    static void setWebHostSource(std::function<QString()> source);
    // Pages of that site. The first three end with the time in milliseconds, different on every
    // read, so that no cache answers with an old page. ("register" is a C++ keyword.)
    static QString registerPage();
    static QString forgetPassword();
    static QString aboutUs();
    // The share dialog appends the user's invitation code. No time stamp: the link is handed on.
    static QString invitation();

    static int psPort();
    static int eventPort();
    // Where eventPort() is read; the main window fills it in for each tool window it starts.
    static constexpr const char *eventPortVariable = "PIXVANE_EVENT_PORT";

    // Process-wide values: a tool window fetches them from the main window at start; the main
    // window sets privateHost from the login data.
    static QString cdnDomain;
    static QString privateHost;

    // Tests flip the build flags to reach both branches of code that reads them.
    static void setDebugEnvForTests(bool on);
    static void setReleaseModeForTests(bool on);
    static void setLogConsoleForTests(bool on);
    static void setFloatingBallForTests(bool on);
    static void setTestAccountForTests(std::optional<TestAccount> account);
    static void resetForTests();
};
