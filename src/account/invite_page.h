#pragma once

#include "account/invite_bloc.h"

#include <QWidget>

#include <functional>
#include <memory>

class I18N;
class InviteView;

// The page of route "invite": makes the screen's logic object with the route settings, starts it
// and shows its view.
class InvitePage : public QWidget {
    Q_OBJECT
public:
    InvitePage(RouteSettings settings, InviteBloc::Collaborators collaborators, std::shared_ptr<I18N> texts,
               std::function<void(const QString &)> launchWeb, QWidget *parent = nullptr);
    ~InvitePage() override;

    // The route's page over the main window's services.
    static QWidget *make(const RouteSettings &settings);

    InviteBloc *bloc() const { return m_bloc.get(); }
    InviteView *view() const { return m_view; }

private:
    std::unique_ptr<InviteBloc> m_bloc;
    InviteView *m_view;
};
