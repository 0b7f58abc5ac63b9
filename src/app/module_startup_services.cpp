#include "app/module_startup_services.h"

#include "app/stand_in_main_page.h"
#include "core/constants.h"
#include "core/i18n.h"
#include "core/log_x.h"
#include "core/service_registry.h"
#include "core/sp.h"
#include "fleet/window_fleet.h"
#include "net/account_manager.h"
#include "net/ali_log.h"
#include "net/assets_manager.h"
#include "net/netx.h"
#include "net/netx_manager.h"
#include "net/secret_store.h"
#include "photoshop/event_secret.h"
#include "photoshop/grpc_channel.h"
#include "photoshop/grpc_server.h"
#include "photoshop/grpc_window_channel.h"
#include "photoshop/https_script_fetcher.h"
#include "photoshop/i_script_base_info_source.h"
#include "photoshop/i_open_windows_source.h"
#include "photoshop/jsx_client.h"
#include "photoshop/photoshop_providers.h"
#include "photoshop/ps_client.h"
#include "photoshop/ps_event.h"
#include "photoshop/ps_event_service.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <stdexcept>

namespace {

const QString loopback = QStringLiteral("127.0.0.1");

// The event service confirms a close only for a window the host has open.
class FleetOpenWindows : public IOpenWindowsSource {
public:
    QCoro::Task<QList<int>> openSubWindowIds() override { co_return co_await WindowFleet::getAllSubWindowIds(); }
};

// The error handler's own client, for reports raised before the usage log exists. The fixed
// request carries no error text, so nothing private leaves the machine this way.
void sendBareErrorEvent()
{
    static QNetworkAccessManager *client = new QNetworkAccessManager;
    QNetworkReply *reply = client->get(QNetworkRequest(QUrl(AliLog::url() + QStringLiteral("e=AliLogEvent.errorMsg&ev=errorMsg"))));
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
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
    const QByteArray secret = EventSecret::createForThisRun();
    auto service = std::make_shared<PsEventService>(QDateTime::currentMSecsSinceEpoch(), secret);
    std::vector<std::shared_ptr<GrpcService>> services;
    services.push_back(service);
    auto server = co_await RegisterGrpcServer(std::move(services), loopback, Constants::eventPort());
    if (!server || !server->isListening()) {
        LogX::e(QStringLiteral("事件服务启动失败：") + (server ? server->error() : QString()));
        // One Pixvane per user and machine: the plug-in sends its events to this one port.
        if (server && server->addressInUse())
            throw std::runtime_error(QStringLiteral("another Pixvane is running: the event port %1 is taken")
                                         .arg(Constants::eventPort())
                                         .toStdString());
        co_return false;
    }
    // With port 0 the system chose one; the tool windows inherit the environment and find it.
    qputenv("PIXVANE_EVENT_PORT", QByteArray::number(server->port()));
    ServiceRegistry::instance().registerInstance<IOpenWindowsSource>(std::make_shared<FleetOpenWindows>());
    PhotoshopProviders::registerForMainWindow();
    co_return true;
}

void ModuleStartupServices::registerMainWindowEvents()
{
    RegisterPsEventClient(NewGrpcChannel(loopback, Constants::eventPort()));
    RegisterGrpcWindowChannel();
}

void ModuleStartupServices::registerPhotoshopClients()
{
    RegisterJsxClient(pluginChannel());
    // The login data comes with the account, filed after this step: the client is made when first
    // looked up.
    ServiceRegistry::instance().registerService<PSClient>([] {
        auto &registry = ServiceRegistry::instance();
        return std::make_shared<PSClient>(registry.of<IScriptBaseInfoSource>(), std::make_shared<HttpsScriptFetcher>(),
                                          registry.of<JsxClient>());
    });
    PhotoshopProviders::registerForEveryWindow();
}

void ModuleStartupServices::registerAccount()
{
    auto account = std::make_shared<AccountManager>(SecretStore::platformDefault());
    Constants::setWebHostSource([weak = std::weak_ptr<AccountManager>(account)] {
        const auto manager = weak.lock();
        return manager ? manager->getWebHost() : Constants::webUrl();
    });
    ServiceRegistry::instance().registerInstance(std::move(account));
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
    auto manager = std::make_shared<NetXManager>([i18n] { return langCode(i18n->currentLang()); });
    co_await manager->initParams();
    ServiceRegistry::instance().registerInstance(manager);
}

QCoro::Task<> ModuleStartupServices::registerAssets()
{
    auto assets = std::make_shared<AssetsManager>();
    co_await assets->init();
    ServiceRegistry::instance().registerInstance(assets);
}

void ModuleStartupServices::registerOnDemandServices()
{
    ServiceRegistry::instance().registerService<NetX>([] { return std::make_shared<NetX>(); });
    // UIX and ImageLoaderX keep their stand-ins; NetX is filed first, so the stand-in's is ignored.
    StandInStartupServices::registerOnDemandServices();
}

QCoro::Task<> ModuleStartupServices::registerUsageLog()
{
    auto log = std::make_shared<AliLog>();
    co_await log->UpdateAppInfo();
    ServiceRegistry::instance().registerInstance(log);
}

QCoro::Task<QString> ModuleStartupServices::fetchCdnDomain()
{
    // A named object: the channel must outlive the awaited request.
    GrpcWindowChannel channel;
    co_return co_await channel.getQiniuDomain();
}

QCoro::Task<QString> ModuleStartupServices::fetchPrivateHost()
{
    GrpcWindowChannel channel;
    co_return co_await channel.getPrivateHost();
}

void ModuleStartupServices::sendErrorReport(const QString &report)
{
    ServiceRegistry &registry = ServiceRegistry::instance();
    if (registry.has<AliLog>())
        registry.of<AliLog>()->Send(QStringLiteral("error_msg"), report);
    else
        sendBareErrorEvent();
}

QWidget *ModuleStartupServices::makeMainContent()
{
    return new StandInMainPage(m_i18n);
}

std::shared_ptr<IMainWindowLink> ModuleStartupServices::mainWindowLink()
{
    if (!m_windowChannel)
        m_windowChannel = std::make_shared<GrpcWindowChannel>();
    return m_windowChannel;
}
