#include "app/module_startup_services.h"

#include "app/account_login_data.h"
#include "app/account_script_base_info.h"
#include "app/ali_log_sink.h"
#include "app/engine_window_link.h"
#include "app/fleet_open_windows.h"
#include "app/netx_common_params.h"
#include "app/panel_window_ports.h"
#include "app/photoshop_setup.h"
#include "app/prompt_manager_history.h"
#include "app/prompt_window_link.h"
#include "app/routes.h"
#include "app/uix_platform_dialogs.h"
#include "app/uix_toaster.h"
#include "core/app_paths.h"
#include "core/constants.h"
#include "core/error_guard.h"
#include "core/event_bus.h"
#include "core/i18n.h"
#include "core/log_x.h"
#include "core/run_secret.h"
#include "core/service_registry.h"
#include "core/sp.h"
#include "core/utils.h"
#include "engine/ai_engine_manager.h"
#include "engine/ai_factory.h"
#include "engine/ai_panel_manager.h"
#include "engine/api_task_remover.h"
#include "engine/engine_file_gate.h"
#include "engine/generation_collaborators.h"
#include "engine/private_engine.h"
#include "engine/server_engine.h"
#include "engine/stable_diffusion_engine.h"
#include "fleet/window_fleet.h"
#include "fusion/art_style_manager.h"
#include "hotkey/hotkey_setting_manager.h"
#include "model/prompt_manager.h"
#include "net/account_manager.h"
#include "net/ai_apis.h"
#include "net/ali_log.h"
#include "net/assets_manager.h"
#include "net/file_download.h"
#include "net/index_apis.h"
#include "net/netx.h"
#include "net/netx_abs_request.h"
#include "net/netx_manager.h"
#include "net/picture_downloads.h"
#include "net/secret_store.h"
#include "net/socket_exchange.h"
#include "net/toaster.h"
#include "panel/generation_panel_services.h"
#include "photoshop/cmd_utils.h"
#include "photoshop/event_secret.h"
#include "photoshop/grpc_channel.h"
#include "photoshop/grpc_server.h"
#include "photoshop/grpc_window_channel.h"
#include "photoshop/https_script_fetcher.h"
#include "photoshop/i_generation_state_source.h"
#include "photoshop/jsx_client.h"
#include "photoshop/photoshop_setting_manager.h"
#include "photoshop/ps_client.h"
#include "photoshop/ps_event.h"
#include "photoshop/ps_event_providers.h"
#include "photoshop/ps_event_service.h"
#include "platform/ad_config_manager.h"
#include "platform/ad_log_reporter.h"
#include "platform/native_channels.h"
#include "platform/platform_initial.h"
#include "platform/platform_manager.h"
#include "platform/process_memory.h"
#include "platform/qt_process_runner.h"
#include "toolwin/ai_tool_window_services.h"
#include "toolwin/uix_ai_tool_dialogs.h"
#include "ui/dialogs/ps_dialogs.h"
#include "ui/dialogs/tip_dialog_widgets.h"
#include "ui/loading/loading_manager.h"
#include "ui/pictures/image_loader_x.h"
#include "ui/uix.h"
#include "ui/web_link_opener.h"
#include "ui/window/route_navigator.h"
#include "ui/window/router_x.h"

#include <QCoreApplication>

#include <QDateTime>
#include <QUrl>

#include <stdexcept>

namespace {

const QString loopback = QStringLiteral("127.0.0.1");

// The error handler's own client, for reports raised before the usage log exists. The fixed
// request carries no error text, so nothing private leaves the machine this way.
void sendBareErrorEvent()
{
    SocketExchange::Request request;
    request.method = "GET";
    request.url = QUrl(AliLog::url() + QStringLiteral("e=AliLogEvent.errorMsg&ev=errorMsg"));
    request.connectMs = request.sendMs = request.receiveMs = 5000;
    request.overallMs = NetXAbsRequest::apiOverallTimeoutMs;
    // Nobody reads the answer.
    request.maxReplyBytes = 64 << 10;
    // The task may be dropped: a running QCoro task finishes on its own and frees itself.
    [](SocketExchange::Request bare) -> QCoro::Task<> { co_await SocketExchange::send(std::move(bare)); }(std::move(request));
}

} // namespace

ModuleStartupServices::ModuleStartupServices() = default;
ModuleStartupServices::~ModuleStartupServices() = default;

void ModuleStartupServices::warmUp(bool toolWindow)
{
    // Every window opens the plug-in's channel; Photoshop may not be running, so it is only built.
    // A tool window calls the main window's event service right away: that one connects at once.
    std::vector<GrpcWarmTarget> channels{{loopback, Constants::psPort(), false}};
    if (toolWindow)
        channels.push_back({loopback, Constants::eventPort(), true});
    m_grpcWarmUp = WarmUpGrpc(channels);
}

std::shared_ptr<GrpcChannel> ModuleStartupServices::pluginChannel()
{
    if (!m_pluginChannel)
        m_pluginChannel = NewGrpcChannel(loopback, Constants::psPort());
    return m_pluginChannel;
}

void ModuleStartupServices::openPluginChannel()
{
    pluginChannel();
}

QCoro::Task<bool> ModuleStartupServices::startEventServer()
{
    const QByteArray secret = RunSecret::make();
    // The account, the request layer and the usage log come later in the start-up; their
    // providers are filled in as they are made (see PsEventProviders).
    m_eventProviders = std::make_shared<PsEventProviders>();
    m_eventProviders->openWindows = std::make_shared<FleetOpenWindows>(WindowFleet::endpoint());
    m_eventProviders->promptHistory = std::make_shared<PromptManagerHistory>(PromptManager::instance());
    auto service = std::make_shared<PsEventService>(QDateTime::currentMSecsSinceEpoch(), secret, m_eventProviders);
    auto server = std::make_shared<GrpcServer>();
    if (!server->start({service}, loopback, Constants::eventPort())) {
        LogX::e(QStringLiteral("事件服务启动失败：") + server->error());
        // One Pixvane per user and machine: the plug-in sends its events to this one port.
        if (server->addressInUse())
            throw std::runtime_error(QStringLiteral("another Pixvane is running: the event port %1 is taken")
                                         .arg(Constants::eventPort())
                                         .toStdString());
        co_return false;
    }
    LogX::i(QStringLiteral("gRPC server listening on %1:%2").arg(loopback).arg(server->port()));
    m_eventServer = server;
    // With port 0 the system chose one. The window host puts it and the secret into the
    // environment of each tool window it starts.
    m_toolWindowEnvironment.insert(QString::fromLatin1(Constants::eventPortVariable), QString::number(server->port()));
    m_toolWindowEnvironment.insert(QString::fromLatin1(EventSecret::environmentVariable), QString::fromLatin1(secret));
    co_return true;
}

void ModuleStartupServices::registerMainWindowEvents()
{
    auto &registry = ServiceRegistry::instance();
    auto events = std::make_shared<PsEvent>(NewGrpcChannel(loopback, Constants::eventPort()), EventSecret::fromEnvironment());
    registry.registerInstance(events);
    const std::shared_ptr<ArtStyleManager> styles = artStyles();
    m_windowChannel = std::make_shared<GrpcWindowChannel>(events, styles);
    styles->setUsageLog([weak = std::weak_ptr<GrpcWindowChannel>(m_windowChannel)](const QString &event,
                                                                                  const QString &value) {
        if (const auto channel = weak.lock())
            channel->sendAliLog(event, value);
    });
    registry.registerInstance(m_windowChannel);
    registry.registerInstance<IMainWindowParams>(m_windowChannel);
    registry.registerInstance<IEngineWindowLink>(EngineWindowLink::overChannel(m_windowChannel));
    registry.registerInstance<IPromptWindowLink>(PromptWindowLink::overChannel(m_windowChannel));
}

void ModuleStartupServices::registerPhotoshopClients()
{
    auto &registry = ServiceRegistry::instance();
    registry.registerService<JsxClient>([channel = pluginChannel()] { return std::make_shared<JsxClient>(channel); });
    // The client reads the login data of the account, which is filed after this step: it is made
    // when first looked up.
    registry.registerService<PSClient>([] {
        auto &registry = ServiceRegistry::instance();
        return std::make_shared<PSClient>(std::make_shared<AccountScriptBaseInfo>(registry.of<AccountManager>()),
                                          std::make_shared<HttpsScriptFetcher>(), registry.of<JsxClient>());
    });
}

void ModuleStartupServices::registerPlatform()
{
    auto &registry = ServiceRegistry::instance();
    // The window has no router or loading overlay to consult yet. Its dialog service and language
    // are filed later in the start-up: the dialogs look them up when the first one shows.
    PlatformCaller::Collaborators caller;
    caller.dialogs = std::make_shared<UixPlatformDialogs>(
        [] {
            auto &registry = ServiceRegistry::instance();
            return registry.has<UIX>() ? registry.of<UIX>() : nullptr;
        },
        [] {
            auto &registry = ServiceRegistry::instance();
            return registry.has<I18N>() ? DialogTexts::fromI18N(registry.of<I18N>()) : DialogTexts{};
        });
    caller.quitApplication = [] { QCoreApplication::quit(); };
    // No native side reports ads on the desktop; the reporter is there for a host that does.
    auto adConfig = std::make_shared<AdConfigManager>();
    adConfig->init(AdValueCalculatorImpl::QM);
    caller.adSplash = std::make_shared<AdLogReporter>(adConfig);
    auto platform = std::make_shared<PlatformInitial>(NativeChannels::platformDefault(), std::move(caller));
    platform->init();
    registry.registerInstance<AbsPlatform>(platform);
    registry.registerInstance(std::make_shared<PlatformManager>(SystemInfo::current(), Constants::debugEnv()));
}

QCoro::Task<> ModuleStartupServices::checkEnvironment()
{
    const std::shared_ptr<PlatformManager> manager = ServiceRegistry::instance().of<PlatformManager>();
    co_await manager->checkEnv();
}

std::shared_ptr<AssetsManager> ModuleStartupServices::assets()
{
    // Made with the account, which keeps its forbidden-word list in the user folder; filled and
    // filed in its own step.
    if (!m_assets)
        m_assets = std::make_shared<AssetsManager>();
    return m_assets;
}

std::shared_ptr<ArtStyleManager> ModuleStartupServices::artStyles()
{
    if (m_artStyles)
        return m_artStyles;
    ArtStyleManager::Collaborators with;
    with.historyPath = [assets = assets()] { return ArtStyleManager::filePathIn(assets->usrPath()); };
    // The request layer is made later in the start-up than the store; the pages ask for styles
    // once it is there.
    with.fetchStyles = [](qint64 categoryId) -> QCoro::Task<BaseResponse<MixStyle>> {
        const IndexApis index(*ServiceRegistry::instance().of<NetX>());
        co_return co_await index.getMixStyleList(categoryId);
    };
    with.cdnBase = [] { return Constants::cdnDomain; };
    // The usage log is the window channel's, which is made with the store (registerMainWindowEvents);
    // the main window keeps no fusion history and logs nothing through the store.
    m_artStyles = std::make_shared<ArtStyleManager>(std::move(with));
    return m_artStyles;
}

void ModuleStartupServices::registerAccount()
{
    m_account = std::make_shared<AccountManager>(SecretStore::platformDefault(), assets());
    Constants::setWebHostSource([weak = std::weak_ptr<AccountManager>(m_account)] {
        const auto manager = weak.lock();
        return manager ? manager->getWebHost() : Constants::webUrl();
    });
    const std::shared_ptr<ArtStyleManager> styles = artStyles();
    m_account->setMixTypeListener([weak = std::weak_ptr<ArtStyleManager>(styles)](const QList<MixType> &list) {
        if (const auto target = weak.lock())
            target->replaceMixStyleList(list);
    });
    if (m_eventProviders) {
        m_eventProviders->account = std::make_shared<AccountLoginData>(m_account);
        m_eventProviders->styleCategories = styles;
    }
    ServiceRegistry::instance().registerInstance(m_account);
    ServiceRegistry::instance().registerInstance(styles);
}

QCoro::Task<> ModuleStartupServices::loadLanguage()
{
    auto i18n = std::make_shared<I18N>(ServiceRegistry::instance().of<SP>());
    i18n->initCurrentLang();
    co_await i18n->LoadLangCfg();
    m_i18n = i18n;
    ServiceRegistry::instance().registerInstance(i18n);
}

QCoro::Task<> ModuleStartupServices::registerNetXManager()
{
    // The request parameter "lang" is the language the window started in.
    std::shared_ptr<I18N> i18n = m_i18n;
    auto manager = std::make_shared<NetXManager>(m_account, [i18n] { return langCode(i18n->currentLang()); });
    // The manager holds the account, so the account's listener holds the manager weakly.
    m_account->setTokenListener([weak = std::weak_ptr<NetXManager>(manager)](const QString &token) {
        if (const auto target = weak.lock())
            target->updateToken(token);
    });
    m_netxManager = manager;
    co_await manager->initParams();
    if (m_eventProviders)
        m_eventProviders->commonParams = std::make_shared<NetXCommonParams>(manager);
    ServiceRegistry::instance().registerInstance(manager);
}

QCoro::Task<> ModuleStartupServices::registerAssets()
{
    std::shared_ptr<AssetsManager> manager = assets();
    co_await manager->init();
    ServiceRegistry::instance().registerInstance(manager);
}

void ModuleStartupServices::registerOnDemandServices()
{
    auto &registry = ServiceRegistry::instance();
    // Made on its first lookup, by a page; the toast service is filed in this same step, so the
    // request layer's failures show in the window.
    registry.registerService<NetX>([commonParams = m_netxManager] {
        auto &registry = ServiceRegistry::instance();
        return std::make_shared<NetX>(commonParams, registry.has<Toaster>() ? registry.of<Toaster>() : nullptr);
    });
    registry.registerService<UIX>([window = m_window, i18n = m_i18n] {
        return std::make_shared<UIX>([window] { return window->data(); }, i18n);
    });
    registry.registerService<Toaster>([] { return std::make_shared<UixToaster>(ServiceRegistry::instance().of<UIX>()); });
    // The window's one loading layer, on its first use; the back key reads whether it shows.
    registry.registerService<LoadingManager>([] { return std::make_shared<LoadingManager>(ServiceRegistry::instance().of<UIX>()); });
    // The one way the window opens a web page, for every link of its screens and dialogs: only web
    // addresses are opened, and one no browser takes is copied and shown in the window's toast.
    registry.registerService<WebLinkOpener>([i18n = m_i18n] {
        return std::make_shared<WebLinkOpener>(ServiceRegistry::instance().of<UIX>(), i18n);
    });
    // The window's confirmations and notices (the title bar's cancel question among them), over its
    // own UIX.
    registry.registerService<TipDialogWidgets>([i18n = m_i18n] {
        auto &registry = ServiceRegistry::instance();
        return std::make_shared<TipDialogWidgets>(registry.of<UIX>(), DialogTexts::fromI18N(i18n),
                                                  registry.of<WebLinkOpener>());
    });
    // Every window keeps its downloaded pictures in one cache of the user's data folder: a picture
    // the main window fetched shows at once in a tool window.
    registry.registerService<ImageLoaderX>([i18n = m_i18n] {
        return std::make_shared<ImageLoaderX>(AppPaths::applicationSupportDir() + QStringLiteral("/ImageCache"),
                                              PictureDownloads::downloader(), [i18n](const QString &asset) { return i18n->assetFile(asset); });
    });
    // The window's copy of the engine list and the factory of its engines, for the generating
    // pages. A kind whose maker is not given yet yields no engine.
    registry.registerService<AIEngineManager>([assets = assets()] {
        return std::make_shared<AIEngineManager>(AIEngineManager::filePathIn(assets->usrPath()));
    });
    // The picture files a generation may send: the data folder holds the export folders; a window
    // that lets the user pick a picture adds it.
    registry.registerService<EngineFileGate>([] {
        return std::make_shared<EngineFileGate>(QStringList{AppPaths::applicationSupportDir()});
    });
    registry.registerService<AIFactory>([assets = assets()] {
        auto &registry = ServiceRegistry::instance();
        const AIEngineContext context{assets->usrPath(), std::shared_ptr<AssetsCloudStorage>(assets, &assets->storage()),
                                      registry.of<AIEngineManager>()};
        const std::shared_ptr<const EngineFileGate> files = registry.of<EngineFileGate>();
        // The cloud engine's backend requests carry the window's common parameters; its toast is
        // looked up when shown, as the window's UIX is made on first use.
        const NetX netx = *registry.of<NetX>();
        AIFactory::Makers makers;
        makers.stableDiffusion = [](const AIEngineItemEntity &entry, const AIEngineContext &engineContext) {
            return std::make_shared<StableDiffusionEngine>(entry, engineContext);
        };
        makers.server = [netx, files](const AIEngineItemEntity &entry, const AIEngineContext &engineContext) {
            auto toast = [](const QString &text) {
                if (ServiceRegistry::instance().has<UIX>())
                    ServiceRegistry::instance().of<UIX>()->showToast(text);
            };
            return std::make_shared<ServerEngine>(entry, engineContext, netx, files, toast);
        };
        makers.privateServer = [files](const AIEngineItemEntity &entry, const AIEngineContext &engineContext) {
            return std::make_shared<PrivateEngine>(entry, engineContext, NetX(), files,
                                                   [] { return Constants::privateHost; });
        };
        return std::make_shared<AIFactory>(std::move(makers), context);
    });
    registerPhotoshopInstallations();
    registerGenerationState();
    registerGenerationPanel();
    registerAIToolWindow();
}

GenerationCollaborators ModuleStartupServices::generationCollaborators(const NetX &netx, const std::shared_ptr<I18N> &i18n)
{
    auto &registry = ServiceRegistry::instance();
    GenerationCollaborators made;
    made.holder = registry.of<AIPanelManager>();
    made.engines = registry.of<AIEngineManager>();
    made.factory = registry.of<AIFactory>();
    made.remover = std::make_shared<ApiTaskRemover>(AIApis(netx));
    made.lang = [i18n](const QString &key) { return i18n->textSpecial(key); };
    return made;
}

void ModuleStartupServices::registerAIToolWindow()
{
    // Made when an AI tool window's page is built, after the start-up filed the request layer, the
    // usage log and the window channel (which only tool windows have).
    ServiceRegistry::instance().registerService<AIToolWindowServices>([i18n = m_i18n] {
        auto &registry = ServiceRegistry::instance();
        auto services = std::make_shared<AIToolWindowServices>();
        BaseAIBloc::Collaborators &cycle = services->cycle;
        static_cast<GenerationCollaborators &>(cycle) = generationCollaborators(*registry.of<NetX>(), i18n);
        cycle.channel = registry.of<GrpcWindowChannel>();
        cycle.ownLog = registry.has<AliLog>() ? std::make_shared<AliLogSink>(registry.of<AliLog>()) : nullptr;
        cycle.dialogs = std::make_shared<UixAIToolDialogs>(registry.of<UIX>(), registry.of<TipDialogWidgets>());
        cycle.texts = i18n;
        services->images = registry.of<ImageLoaderX>();
        services->web = registry.of<WebLinkOpener>();
        return services;
    });
}

void ModuleStartupServices::registerGenerationPanel()
{
    // Made when the generation page is first built, after the start-up filed the account, the
    // request layer and the usage log.
    ServiceRegistry::instance().registerService<GenerationPanelServices>([i18n = m_i18n, window = m_window,
                                                                          assets = assets()] {
        auto &registry = ServiceRegistry::instance();
        auto services = std::make_shared<GenerationPanelServices>();
        const auto topWindow = [window] { return window->data(); };
        const std::shared_ptr<UIX> uix = registry.of<UIX>();
        const std::shared_ptr<AIPanelManager> holder = registry.of<AIPanelManager>();
        const std::shared_ptr<AccountManager> account = registry.of<AccountManager>();
        const NetX netx = *registry.of<NetX>();
        const std::shared_ptr<IUsageLogSink> usage =
            registry.has<AliLog>() ? std::make_shared<AliLogSink>(registry.of<AliLog>()) : nullptr;

        services->holder = holder;
        services->texts = i18n;
        services->tipDialogs = registry.of<TipDialogWidgets>();
        services->windows = std::make_shared<PanelFleetWindows>(topWindow);
        services->uix = uix;
        services->usage = usage;
        auto dialogs = std::make_shared<PanelUixDialogs>(uix, services->tipDialogs);
        // The Photoshop dialogs are looked up when one shows: they read the installations.
        auto photoshop = std::make_shared<PanelPhotoshopGate>(registry.of<PhotoshopSettingManager>(), registry.of<CmdUtils>(),
                                                              holder, [] { return ServiceRegistry::instance().of<PsDialogs>(); });
        auto lists = std::make_shared<PanelAccountLists>(
            account,
            [account, netx]() -> QCoro::Task<> { co_await account->loadMinGanCiKu(IndexApis(netx)); },
            []() -> QCoro::Task<QString> {
                HotkeySettingManager &hotkeys = HotkeySettingManager::instance();
                co_await hotkeys.initConfig();
                co_return hotkeys.getHotkeyLabel();
            });

        IndexBloc::Collaborators bloc;
        static_cast<GenerationCollaborators &>(bloc) = generationCollaborators(netx, i18n);
        bloc.ps = registry.of<PSClient>();
        bloc.storage = std::shared_ptr<AssetsCloudStorage>(assets, &assets->storage());
        bloc.photoshop = photoshop;
        bloc.dialogs = dialogs;
        bloc.windows = services->windows;
        bloc.lists = lists;
        bloc.usage = usage;
        bloc.promptHistory = std::make_shared<PromptManagerHistory>(PromptManager::instance());
        bloc.engineSink = std::make_shared<PanelEngineTrace>();
        bloc.accountId = [account] { return account->getUUID(); };
        services->makeBloc = [bloc] { return std::make_unique<IndexBloc>(bloc); };

        services->tiles.holder = holder;
        services->tiles.ps = bloc.ps;
        services->tiles.photoshop = photoshop;
        services->tiles.dialogs = dialogs;
        services->tiles.usage = usage;
        services->tiles.savePaths = std::make_shared<QtSavePathChooser>(topWindow);
        services->tiles.bus = &EventBus::instance();
        services->tiles.lang = bloc.lang;
        return services;
    });
}

void ModuleStartupServices::registerPhotoshopInstallations()
{
    auto &registry = ServiceRegistry::instance();
    registry.registerService<ProcessRunner>([] { return std::make_shared<QtProcessRunner>(); });
    registry.registerService<CmdUtils>([] {
        // The deleter holds the runner, so it outlives the object that borrows it.
        auto runner = ServiceRegistry::instance().of<ProcessRunner>();
        return std::shared_ptr<CmdUtils>(new CmdUtils(*runner, currentOsFamily()), [runner](CmdUtils *cmd) { delete cmd; });
    });
    // The window's copy of the installations list. A plug-in that could not be copied into an
    // existing Plug-ins folder gives the window's top dialog way to the plug-in download.
    registry.registerService<PhotoshopSettingManager>([assets = assets(), i18n = m_i18n] {
        PhotoshopSettingManager::Environment environment;
        environment.texts = [i18n](LangKey key) { return i18n->text(key); };
        environment.envDir = qEnvironmentVariableIsSet("PIXVANE_ENV_DIR") ? qEnvironmentVariable("PIXVANE_ENV_DIR")
                                                                            : Utils::getLocalEnvAssetsPath();
        environment.autoStartPs = Constants::autoStartPs();
        PhotoshopSettingManager::Listeners listeners;
        listeners.pluginCopyFailed = [] {
            auto &registry = ServiceRegistry::instance();
            if (registry.has<PsDialogs>())
                registry.of<PsDialogs>()->replaceWithPixvaneDownloadDialog();
        };
        auto cmd = ServiceRegistry::instance().of<CmdUtils>();
        return std::shared_ptr<PhotoshopSettingManager>(
            new PhotoshopSettingManager(PhotoshopSettingManager::filePathIn(assets->usrPath()), environment, cmd.get(),
                                        listeners),
            [cmd](PhotoshopSettingManager *store) { delete store; });
    });
    registry.registerService<PsDialogs>([i18n = m_i18n, window = m_window, assets = assets()] {
        auto &registry = ServiceRegistry::instance();
        const std::shared_ptr<UIX> uix = registry.of<UIX>();
        PhotoshopSetup::Parts parts;
        parts.store = registry.of<PhotoshopSettingManager>();
        parts.cmd = registry.of<CmdUtils>();
        parts.account = registry.has<AccountManager>() ? registry.of<AccountManager>() : nullptr;
        parts.os = currentOsFamily();
        parts.texts = [i18n](LangKey key) { return i18n->text(key); };
        parts.window = [window] { return window->data(); };
        parts.toast = [weak = std::weak_ptr<UIX>(uix)](const QString &text) {
            if (const std::shared_ptr<UIX> uix = weak.lock())
                uix->showToast(text);
        };
        PsDialogs::Collaborators with;
        with.uix = uix;
        with.texts = DialogTexts::fromI18N(i18n);
        with.setup = std::make_shared<PhotoshopSetup>(std::move(parts));
        with.makeDownload = FileDownload::maker(NetX());
        with.os = currentOsFamily();
        with.fallbackFolder = assets->storage().downloadPath();
        with.web = registry.of<WebLinkOpener>();
        return std::make_shared<PsDialogs>(std::move(with));
    });
}

void ModuleStartupServices::registerGenerationState()
{
    // Made now, not on first lookup: the main window's event service answers the tool windows from
    // it before any page exists.
    auto lang = [i18n = m_i18n](const QString &key) { return i18n->textSpecial(key); };
    // The script client is looked up when the probe is sent: a window without a plug-in link
    // (none is filed) then gets false, not a failed start-up.
    auto sendJsx = [](QString script) -> QCoro::Task<bool> {
        auto &registry = ServiceRegistry::instance();
        if (!registry.has<JsxClient>())
            co_return false;
        const std::shared_ptr<JsxClient> client = registry.of<JsxClient>();
        co_return co_await client->docommand(std::move(script));
    };
    auto panel = std::make_shared<AIPanelManager>(EventBus::instance(), std::move(lang), std::move(sendJsx));
    if (m_eventProviders)
        m_eventProviders->generationState = panel;
    ServiceRegistry::instance().registerInstance(panel);
}

QCoro::Task<> ModuleStartupServices::registerUsageLog()
{
    auto log = std::make_shared<AliLog>(m_account);
    co_await log->UpdateAppInfo();
    if (m_eventProviders) {
        m_eventProviders->usageLog = std::make_shared<AliLogSink>(log);
        // The main window's engine dialogs answer from its own generation state and log.
        EngineWindowLink::Sources sources;
        sources.isGenerating = [panel = std::weak_ptr<IGenerationStateSource>(m_eventProviders->generationState)]()
            -> QCoro::Task<bool> {
            const auto state = panel.lock();
            co_return state && state->isGenerating();
        };
        sources.log = [log](const QString &event, const QString &value) { log->Send(event, value); };
        const auto usageLog = sources.log;
        ServiceRegistry::instance().registerInstance<IEngineWindowLink>(std::make_shared<EngineWindowLink>(std::move(sources)));
        // The main window shows the prompt words window only as its developer window: the
        // categories are its own login data's.
        PromptWindowLink::Sources prompts;
        prompts.categories = [account = m_account]() -> QCoro::Task<QList<PromptTypeItem>> { co_return account->getPromptType(); };
        prompts.log = usageLog;
        ServiceRegistry::instance().registerInstance<IPromptWindowLink>(std::make_shared<PromptWindowLink>(std::move(prompts)));
    }
    ServiceRegistry::instance().registerInstance(log);
}

QCoro::Task<QString> ModuleStartupServices::fetchCdnDomain()
{
    // A copy: the channel outlives the awaited request whatever becomes of this object.
    const std::shared_ptr<GrpcWindowChannel> channel = m_windowChannel;
    if (!channel)
        co_return Constants::qiniuDomain();
    co_return co_await channel->getQiniuDomain();
}

QCoro::Task<QString> ModuleStartupServices::fetchPrivateHost()
{
    const std::shared_ptr<GrpcWindowChannel> channel = m_windowChannel;
    if (!channel)
        co_return QString();
    co_return co_await channel->getPrivateHost();
}

void ModuleStartupServices::sendErrorReport(const QString &report)
{
    ServiceRegistry &registry = ServiceRegistry::instance();
    if (registry.has<AliLog>())
        registry.of<AliLog>()->Send(QStringLiteral("error_msg"), report);
    else
        sendBareErrorEvent();
}

void ModuleStartupServices::initRoutes()
{
    Routes::initRoutes();
}

QWidget *ModuleStartupServices::makeMainContent()
{
    auto *navigator = new RouteNavigator;
    RouterX::setNavigator(navigator);
    navigator->push(RouterX::generateRoute(RouteSettings{QStringLiteral("splash"), nullptr}));
    // The first page over the splash ends the start-up: the splash has let go of its pictures.
    QObject::connect(navigator, &RouteNavigator::settled, navigator, [] { ProcessMemory::releaseFreed(); },
                     Qt::SingleShotConnection);
    return navigator;
}

std::shared_ptr<IMainWindowLink> ModuleStartupServices::mainWindowLink()
{
    return m_windowChannel;
}

void ModuleStartupServices::setWindow(QWidget *window)
{
    *m_window = window;
}
