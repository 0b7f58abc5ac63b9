#pragma once

#include "account/account_login_events.h"
#include "account/account_login_state.h"
#include "core/base_bloc.h"
#include "core/constants.h"
#include "core/lang_key.h"
#include "net/base_response.h"
#include "net/login_entity.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// The login screen's logic: logs in with the typed e-mail address and password (or, in development
// builds, with the build's test account), stores the login data and replaces the login route with
// the main page. The password goes to the login request and nowhere else: no log line, usage event
// or state text carries it.
class AccountLoginBloc : public BaseBloc<AccountLoginState> {
    Q_OBJECT
public:
    struct Collaborators {
        std::function<QCoro::Task<BaseResponse<LoginEntity>>(QString account, QString password)> login;
        std::function<void(LoginEntity)> storeLoginData;
        std::function<void(const QString &event, const QString &value)> sendUsageEvent;
        // Makes the Photoshop script library ready in the background; not awaited.
        std::function<void()> prepareScripts;
        // Replaces the login route with the main page.
        std::function<void()> openMainPage;
        std::function<void()> showLoading;
        std::function<void()> hideLoading;
        // A centred toast of a language key: a failed request the request layer did not tell.
        std::function<void(LangKey key)> centreToastLang;
        // The development build's one-tap account; none in other builds.
        std::optional<Constants::TestAccount> testAccount;
    };

    AccountLoginBloc(RouteSettings settings, Collaborators collaborators);

    void refresh() override;
    // A login still running has its loading layer taken away.
    void close() override;

private:
    QCoro::Task<> login();
    QCoro::Task<> testLogin();
    // Sends one login; answers whether it succeeded. A refusal by the backend sets `loginFailed`.
    QCoro::Task<bool> logInWith(QString account, QString password, bool showFailure);

    Collaborators m_with;
    // One login at a time: Enter in a field still reaches the page under the loading layer.
    bool m_loggingIn = false;
};
