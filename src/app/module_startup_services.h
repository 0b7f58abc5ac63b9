#pragma once

#include "app/stand_in_startup_services.h"

#include <memory>
#include <thread>

class AccountManager;
class AssetsManager;
class GrpcChannel;
class GrpcWindowChannel;
class I18N;
class NetXManager;

// The start-up steps backed by the modules that exist: the Photoshop link and the window channel,
// the account, language texts, request layer, storage and usage log. Steps whose services come
// with later work (routes, UIX, ImageLoaderX, the platform objects, the environment check, the
// main page) keep their stand-ins.
class ModuleStartupServices : public StandInStartupServices {
public:
    ModuleStartupServices();
    ~ModuleStartupServices() override;

    void warmUp(bool toolWindow) override;
    void openPluginChannel() override;
    QCoro::Task<bool> startEventServer() override;
    QProcessEnvironment toolWindowEnvironment() const override { return m_toolWindowEnvironment; }
    void registerMainWindowEvents() override;
    void registerPhotoshopClients() override;
    void registerAccount() override;
    QCoro::Task<> loadLanguage() override;
    QCoro::Task<> registerNetXManager() override;
    QCoro::Task<> registerAssets() override;
    void registerOnDemandServices() override;
    QCoro::Task<> registerUsageLog() override;
    QCoro::Task<QString> fetchCdnDomain() override;
    QCoro::Task<QString> fetchPrivateHost() override;
    void sendErrorReport(const QString &report) override;
    QWidget *makeMainContent() override;
    std::shared_ptr<IMainWindowLink> mainWindowLink() override;

private:
    std::shared_ptr<GrpcChannel> pluginChannel();
    std::shared_ptr<AssetsManager> assets();

    std::shared_ptr<GrpcChannel> m_pluginChannel;
    std::shared_ptr<GrpcWindowChannel> m_windowChannel;
    std::shared_ptr<I18N> m_i18n;
    // The network objects, wired to each other here as their steps make them.
    std::shared_ptr<AccountManager> m_account;
    std::shared_ptr<NetXManager> m_netxManager;
    std::shared_ptr<AssetsManager> m_assets;
    QProcessEnvironment m_toolWindowEnvironment;
    // Last, so that it is joined before the channels above are dropped.
    std::jthread m_grpcWarmUp;
};
