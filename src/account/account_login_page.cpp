/*
 * Joins the login logic to its view and, in make(), to the services of the registry. The
 * constructor makes the logic object first, hands the view a plain pointer to it, and only then
 * adds the init event, so the state that event emits finds the view already connected. Each
 * collaborator is a small closure over one service, which keeps the logic object itself free of
 * the registry.
 */
#include "account/account_login_page.h"

#include "account/account_login_view.h"
#include "core/error_guard.h"
#include "core/i18n.h"
#include "core/service_registry.h"
#include "net/account_manager.h"
#include "net/ali_log.h"
#include "net/auth_apis.h"
#include "net/netx.h"
#include "photoshop/ps_client.h"
#include "ui/loading/loading_manager.h"
#include "ui/uix.h"
#include "ui/web_link_opener.h"
#include "ui/window/router_x.h"

#include <QVBoxLayout>

AccountLoginPage::AccountLoginPage(RouteSettings settings, AccountLoginBloc::Collaborators collaborators,
                                   std::shared_ptr<I18N> texts, std::function<void(const QString &)> launchWeb,
                                   QWidget *parent)
    : QWidget(parent)
{
    // Read before `collaborators` is moved into the logic object on the next line.
    const bool offerTestLogin = collaborators.testAccount.has_value();
    m_bloc = std::make_unique<AccountLoginBloc>(std::move(settings), std::move(collaborators));
    m_view = new AccountLoginView(m_bloc.get(), std::move(texts), std::move(launchWeb), offerTestLogin, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    m_bloc->add(AccountLoginInitEvent{});
}

AccountLoginPage::~AccountLoginPage()
{
    // Takes the loading layer away if a login is still running. m_bloc is destroyed before
    // QWidget's destructor deletes the child view, so nothing in the view's teardown may use its
    // pointer to the logic object.
    m_bloc->close();
}

QWidget *AccountLoginPage::make(const RouteSettings &settings)
{
    auto &registry = ServiceRegistry::instance();
    const std::shared_ptr<AccountManager> account = registry.of<AccountManager>();
    const std::shared_ptr<AliLog> usageLog = registry.of<AliLog>();
    const std::shared_ptr<LoadingManager> loading = registry.of<LoadingManager>();
    AccountLoginBloc::Collaborators with;
    // The closure holds its own NetX object rather than the registry's pointer.
    with.login = [netx = *registry.of<NetX>()](QString account, QString password) {
        return AuthApis(netx).accountLogin(std::move(account), std::move(password));
    };
    with.storeLoginData = [account](LoginEntity data) { account->setLoginData(std::move(data)); };
    with.sendUsageEvent = [usageLog](const QString &event, const QString &value) { usageLog->Send(event, value); };
    with.prepareScripts = [] {
        // Looked up now: the client reads the login data just stored.
        ErrorGuard::spawn("script library", []() -> QCoro::Task<> {
            co_await ServiceRegistry::instance().of<PSClient>()->checkEnvAndDownload();
        });
    };
    // The login page goes: nothing it held (the typed password) stays under the main page.
    with.openMainPage = [] { RouterX::pushReplacementNamed(QStringLiteral("index")); };
    with.showLoading = [loading] { loading->showLoading(); };
    with.hideLoading = [loading] { loading->hideLoading(); };
    with.centreToastLang = [uix = registry.of<UIX>()](LangKey key) { uix->showCenterToastLang(key); };
    with.testAccount = Constants::testAccount();
    const std::shared_ptr<I18N> texts = registry.of<I18N>();
    // The page has no parent here; the caller takes it over.
    return new AccountLoginPage(settings, std::move(with), texts,
                                [web = registry.of<WebLinkOpener>()](const QString &url) { web->open(url); });
}

#include "moc_account_login_page.cpp"
