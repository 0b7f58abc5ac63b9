#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class IMainWindowLink;
class QWidget;

// The start-up steps that make the services of other modules. The window's start-up calls them in
// its fixed order (AppStartup::initApp / initSubApp); each step makes its objects, hands them the
// objects made before (through their constructors) and files the window's services in its
// ServiceRegistry. StandInStartupServices gives each the least stand-in that lets a window start;
// the real modules replace them one step at a time.
class StartupServices {
public:
    virtual ~StartupServices() = default;

    // Called as the process starts, before the application object exists: begins, on threads of
    // their own, the slow preparations the later steps will want ready. Nothing here may need Qt's
    // application object.
    virtual void warmUp(bool toolWindow) { Q_UNUSED(toolWindow); }

    // The main window's named routes.
    virtual void initRoutes() = 0;
    // Main window: the client channel to the plug-in's command service.
    virtual void openPluginChannel() = 0;
    // Main window: the event service for the plug-in and the tool windows, answering from the
    // services the later steps make. False ends the start-up; so does an exception, whose text then
    // tells the user why (another Pixvane holds the port).
    virtual QCoro::Task<bool> startEventServer() = 0;
    // Main window, once the event service listens: what each tool window it starts must find in
    // its environment to reach that service (the port it took, the run's secret).
    virtual QProcessEnvironment toolWindowEnvironment() const { return {}; }
    // Tool window: PsEvent, the client of the main window's event service, and the window's
    // channel to the main window over it.
    virtual void registerMainWindowEvents() = 0;
    // JsxClient and PSClient, both made on first lookup (PSClient reads the account, filed later).
    virtual void registerPhotoshopClients() = 0;
    // AbsPlatform (initialised) and PlatformManager.
    virtual void registerPlatform() = 0;
    virtual void registerAccount() = 0;
    // I18N with the tables of the stored language.
    virtual QCoro::Task<> loadLanguage() = 0;
    // NetXManager with its common parameters.
    virtual QCoro::Task<> registerNetXManager() = 0;
    // AssetsManager with its cloud storage.
    virtual QCoro::Task<> registerAssets() = 0;
    // NetX, UIX and ImageLoaderX, made on first lookup.
    virtual void registerOnDemandServices() = 0;
    // Main window: the build-environment check; not awaited by the start-up.
    virtual QCoro::Task<> checkEnvironment() = 0;
    // AliLog, the usage log.
    virtual QCoro::Task<> registerUsageLog() = 0;

    // Tool window: what it takes from the main window at start.
    virtual QCoro::Task<QString> fetchCdnDomain() = 0;
    virtual QCoro::Task<QString> fetchPrivateHost() = 0;

    // Where the window's error handler sends a report besides the console (the usage log).
    virtual void sendErrorReport(const QString &report) = 0;
    // The main window's root content below its shell.
    virtual QWidget *makeMainContent() = 0;
    // A tool window's way to ask the main window to close it; null while there is none.
    virtual std::shared_ptr<IMainWindowLink> mainWindowLink() = 0;
    // The window's top-level widget, once it exists (a tool window's comes after its services):
    // the toasts and dialogs show in it.
    virtual void setWindow(QWidget *window) { Q_UNUSED(window); }
};
