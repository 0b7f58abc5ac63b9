#pragma once

#include "app/startup_services.h"

// The least that lets a window start while the modules behind these steps are being built: each
// step files a stand-in under the real service's name in the registry's real order.
//   Photoshop link (JsxClient, PSClient, PsEvent, event server), account and network (AccountManager,
//   NetXManager, AssetsManager, NetX, AliLog) and routes. The language step has no stand-in: it
//   is the real one; nor have UIX, ImageLoaderX, the platform objects and the environment check,
//   which a window's start-up always makes itself (ModuleStartupServices).
// A tool window gets the fallbacks of a main window that does not answer: the built-in CDN base
// and an empty private host.
class StandInStartupServices : public StartupServices {
public:
    void initRoutes() override;
    void openPluginChannel() override;
    QCoro::Task<bool> startEventServer() override;
    void registerMainWindowEvents() override;
    void registerPhotoshopClients() override;
    void registerAccount() override;
    QCoro::Task<> registerNetXManager() override;
    QCoro::Task<> registerAssets() override;
    void registerOnDemandServices() override;
    QCoro::Task<> registerUsageLog() override;
    QCoro::Task<QString> fetchCdnDomain() override;
    QCoro::Task<QString> fetchPrivateHost() override;
    void sendErrorReport(const QString &report) override;
    QWidget *makeMainContent() override;
    std::shared_ptr<IMainWindowLink> mainWindowLink() override;
};
