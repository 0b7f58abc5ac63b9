#pragma once

#include "app/stand_in_startup_services.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <thread>

class AccountManager;
class ArtStyleManager;
class AssetsManager;
struct GenerationCollaborators;
class GrpcChannel;
class GrpcServer;
class GrpcWindowChannel;
class I18N;
class NetX;
class NetXManager;
struct PsEventProviders;

// The start-up steps backed by the modules that exist: the Photoshop link and the window channel,
// the platform objects and the environment check, the account, language texts, request layer,
// toasts and dialogs, the picture loader, storage and usage log, and the main window's routes.
//
// The window's composition root: each step makes its objects from those made before, hands them
// their collaborators and files the window's services in the registry. The adapters that let the
// Photoshop link read the account, the request layer, the usage log, the prompt history and the
// window host are made here, the one place that knows all of them.
class ModuleStartupServices : public StandInStartupServices {
public:
    ModuleStartupServices();
    ~ModuleStartupServices() override;

    void warmUp(bool toolWindow) override;
    void initRoutes() override;
    void openPluginChannel() override;
    QCoro::Task<bool> startEventServer() override;
    QProcessEnvironment toolWindowEnvironment() const override { return m_toolWindowEnvironment; }
    void registerMainWindowEvents() override;
    void registerPhotoshopClients() override;
    void registerPlatform() override;
    void registerAccount() override;
    QCoro::Task<> loadLanguage() override;
    QCoro::Task<> registerNetXManager() override;
    QCoro::Task<> registerAssets() override;
    void registerOnDemandServices() override;
    QCoro::Task<> checkEnvironment() override;
    QCoro::Task<> registerUsageLog() override;
    QCoro::Task<QString> fetchCdnDomain() override;
    QCoro::Task<QString> fetchPrivateHost() override;
    void sendErrorReport(const QString &report) override;
    QWidget *makeMainContent() override;
    std::shared_ptr<IMainWindowLink> mainWindowLink() override;
    void setWindow(QWidget *window) override;

    // Main window: what its event service answers with; null before startEventServer.
    std::shared_ptr<const PsEventProviders> eventProviders() const { return m_eventProviders; }

private:
    std::shared_ptr<GrpcChannel> pluginChannel();
    std::shared_ptr<AssetsManager> assets();
    // The window's art-fusion style store: the window channel of a tool window fills in its
    // categories, the main window's follow the login data and answer its event service.
    std::shared_ptr<ArtStyleManager> artStyles();
    // The window's AIPanelManager; the main window's event service reads it.
    void registerGenerationState();
    // The installations list and starting Photoshop, on their first lookup.
    void registerPhotoshopInstallations();
    // The generation page's services: the panel's logic with the window's ports, and its tiles'.
    void registerGenerationPanel();
    // What the pages of the AI tool windows generate with.
    void registerAIToolWindow();
    // The part every generating window's logic shares, from the registry: its generation state,
    // engine list and factory, a task remover over `netx`, and the texts.
    static GenerationCollaborators generationCollaborators(const NetX &netx, const std::shared_ptr<I18N> &i18n);

    std::shared_ptr<GrpcChannel> m_pluginChannel;
    // Main window: the event service's server and what it answers with.
    std::shared_ptr<GrpcServer> m_eventServer;
    std::shared_ptr<PsEventProviders> m_eventProviders;
    // Tool window: its requests to the main window.
    std::shared_ptr<GrpcWindowChannel> m_windowChannel;
    std::shared_ptr<I18N> m_i18n;
    // The network objects, wired to each other here as their steps make them.
    std::shared_ptr<AccountManager> m_account;
    std::shared_ptr<NetXManager> m_netxManager;
    std::shared_ptr<AssetsManager> m_assets;
    std::shared_ptr<ArtStyleManager> m_artStyles;
    QProcessEnvironment m_toolWindowEnvironment;
    // Shared with UIX, which is made before a tool window has its widget.
    std::shared_ptr<QPointer<QWidget>> m_window = std::make_shared<QPointer<QWidget>>();
    // Last, so that it is joined before the channels above are dropped.
    std::jthread m_grpcWarmUp;
};
