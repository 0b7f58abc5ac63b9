#pragma once

#include "account/account_login_bloc.h"

#include <QWidget>

#include <functional>
#include <memory>

class AccountLoginView;
class I18N;

// The page of route "login": makes the screen's logic object with the route settings, starts it
// and shows its view.
class AccountLoginPage : public QWidget {
    Q_OBJECT
public:
    AccountLoginPage(RouteSettings settings, AccountLoginBloc::Collaborators collaborators, std::shared_ptr<I18N> texts,
                     std::function<void(const QString &)> launchWeb, QWidget *parent = nullptr);
    ~AccountLoginPage() override;

    // The route's page over the main window's services.
    static QWidget *make(const RouteSettings &settings);

    AccountLoginBloc *bloc() const { return m_bloc.get(); }
    AccountLoginView *view() const { return m_view; }

private:
    std::unique_ptr<AccountLoginBloc> m_bloc;
    AccountLoginView *m_view;
};
