#include "account/account_login_bloc.h"

namespace {

std::unique_ptr<AccountLoginState> initialState(RouteSettings settings)
{
    auto state = std::make_unique<AccountLoginState>();
    state->routeSettings = std::move(settings);
    return state;
}

} // namespace

AccountLoginBloc::AccountLoginBloc(RouteSettings settings, Collaborators collaborators)
    : BaseBloc<AccountLoginState>(initialState(std::move(settings)))
    , m_with(std::move(collaborators))
{
    // The controllers are the state's, shared by its copies: what the fields type lands here.
    connect(state().accountController.get(), &TextController::changed, this,
            [this](const QString &text) { current().accountText = text; });
    connect(state().passwordController.get(), &TextController::changed, this,
            [this](const QString &text) { current().passwordText = text; });

    on<AccountLoginInitEvent>([this](const AccountLoginInitEvent &) {
        current().viewStat = ViewStat::INITED;
        emitClone();
    });
    on<AccountLoginRefreshEvent>([this](const AccountLoginRefreshEvent &) { emitClone(); });
    on<LoginAccountLoginEvent>([this](const LoginAccountLoginEvent &) { return login(); });
    on<TestLoginEvent>([this](const TestLoginEvent &) { return testLogin(); });
    on<TogglePasswordObscureEvent>([this](const TogglePasswordObscureEvent &) {
        current().obscurePassword = !state().obscurePassword;
        emitClone();
    });
}

void AccountLoginBloc::refresh()
{
    add(AccountLoginRefreshEvent{});
}

void AccountLoginBloc::close()
{
    if (m_loggingIn && !isClosed())
        m_with.hideLoading();
    BaseBloc<AccountLoginState>::close();
}

QCoro::Task<> AccountLoginBloc::login()
{
    const QString account = state().accountText.trimmed();
    const QString password = state().passwordText.trimmed();
    if (account.isEmpty() || password.isEmpty())
        co_return;
    co_await logInWith(account, password, true);
}

QCoro::Task<> AccountLoginBloc::testLogin()
{
    if (!m_with.testAccount)
        co_return;
    co_await logInWith(m_with.testAccount->account, m_with.testAccount->password, false);
}

QCoro::Task<bool> AccountLoginBloc::logInWith(QString account, QString password, bool showFailure)
{
    if (m_loggingIn)
        co_return false;
    m_loggingIn = true;
    const Lifeline alive = lifeline();
    m_with.showLoading();
    const BaseResponse<LoginEntity> answer = co_await m_with.login(std::move(account), std::move(password));
    // A page that went while the request ran took its loading layer with it (close()).
    if (!alive)
        co_return false;
    m_with.hideLoading();
    m_loggingIn = false;
    if (answer.isDataOK()) {
        m_with.storeLoginData(*answer.data);
        m_with.sendUsageEvent(QStringLiteral("auth"), QStringLiteral("suc"));
        m_with.prepareScripts();
        m_with.openMainPage();
        co_return true;
    }
    m_with.sendUsageEvent(QStringLiteral("auth"), QStringLiteral("fail-") + answer.msg.value_or(QString()));
    // A request that brought no envelope says nothing of the account and password, which may well
    // be right: the page tells a network failure instead, unless the request layer told one.
    if (answer.broughtNoEnvelope()) {
        if (!answer.failureToasted && m_with.centreToastLang)
            m_with.centreToastLang(LangKey::net_error_try);
    } else if (showFailure) {
        current().loginFailed = true;
        refresh();
    }
    co_return false;
}

#include "moc_account_login_bloc.cpp"
