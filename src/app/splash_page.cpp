/*
 * Connects the splash screen to the registry's services. make() gives the view a factory instead
 * of a finished bloc, so the service lookups in collaboratorsFromRegistry() wait until the view
 * calls it. The closures then hold shared pointers to the account, log and engine services,
 * keeping them alive as long as the bloc.
 */
#include "app/splash_page.h"
#include "app/splash_poster_cache.h"

#include "app/splash_view.h"
#include "core/app_paths.h"
#include "core/error_guard.h"
#include "core/i18n.h"
#include "core/log_x.h"
#include "core/service_registry.h"
#include "engine/ai_engine_manager.h"
#include "hotkey/hotkey_setting_manager.h"
#include "net/account_manager.h"
#include "net/ali_log.h"
#include "net/auth_apis.h"
#include "net/netx.h"
#include "photoshop/ps_client.h"
#include "ui/window/router_x.h"

SplashBloc::Collaborators SplashPage::collaboratorsFromRegistry()
{
    auto &registry = ServiceRegistry::instance();
    const std::shared_ptr<AccountManager> account = registry.of<AccountManager>();
    const std::shared_ptr<AliLog> usageLog = registry.of<AliLog>();
    SplashBloc::Collaborators with;
    with.createTrialEngine = [engines = registry.of<AIEngineManager>()] { return engines->createTrialEngine(); };
    with.initHotkeys = [] {
        // Spawned, so the splash goes on to its next step without waiting for the configuration.
        ErrorGuard::spawn("hot keys", []() { return HotkeySettingManager::instance().initConfig(); });
    };
    with.sendUsageEvent = [usageLog](const QString &event, const QString &value) { usageLog->Send(event, value); };
    // The same account object supplies the token here and receives the new login data in
    // storeLoginData.
    with.storedToken = [account] { return account->getToken(); };
    with.login = [netx = *registry.of<NetX>()](QString token) {
        return AuthApis(netx).login(EnumLoginType::Default, {}, {}, std::move(token));
    };
    with.storeLoginData = [account](std::optional<LoginEntity> data) { account->setLoginData(std::move(data)); };
    with.prepareScripts = [] {
        // Looked up now: the client reads the login data just stored.
        ErrorGuard::spawn("script library", []() -> QCoro::Task<> {
            // Held in the coroutine's frame, so the client survives until the check and download
            // finish.
            const std::shared_ptr<PSClient> client = ServiceRegistry::instance().of<PSClient>();
            co_await client->checkEnvAndDownload();
        });
    };
    with.navigate = [](const QString &route) { RouterX::pushNamed(route); };
    return with;
}

QWidget *SplashPage::make(const RouteSettings &settings)
{
    auto &registry = ServiceRegistry::instance();
    // The settings are copied because the factory runs after make() has returned, when the
    // reference may no longer be valid.
    auto makeBloc = [settings] { return std::make_unique<SplashBloc>(settings, collaboratorsFromRegistry()); };
    // Shared ownership lets the view's background write keep the cache alive after the view is
    // gone.
    auto posterCache = std::make_shared<SplashPosterCache>(AppPaths::applicationSupportDir() + QStringLiteral("/cache"));
    // Without I18N the view has no picture files and paints just its background and the progress.
    return new SplashView(std::move(makeBloc), registry.has<I18N>() ? registry.of<I18N>() : nullptr,
                          std::move(posterCache));
}
