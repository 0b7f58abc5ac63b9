/*
 * Builds the invitation page from a bloc and a view and wires both to the app's services. make()
 * looks the services up in the registry and wraps them in callbacks, so neither the bloc nor the
 * view has to know the registry. The constructor adds the init event once the view is in place.
 */
#include "account/invite_page.h"

#include "account/invite_view.h"
#include "core/i18n.h"
#include "core/service_registry.h"
#include "net/auth_apis.h"
#include "net/netx.h"
#include "ui/uix.h"
#include "ui/web_link_opener.h"
#include "ui/window/router_x.h"

#include <QVBoxLayout>

InvitePage::InvitePage(RouteSettings settings, InviteBloc::Collaborators collaborators, std::shared_ptr<I18N> texts,
                       std::function<void(const QString &)> launchWeb, QWidget *parent)
    : QWidget(parent)
    , m_bloc(std::make_unique<InviteBloc>(std::move(settings), std::move(collaborators)))
    , m_view(new InviteView(m_bloc.get(), std::move(texts), std::move(launchWeb), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    m_bloc->add(InviteInitEvent{});
}

InvitePage::~InvitePage()
{
    // Runs before the members go: m_bloc is freed with them, while the view, a child widget, is
    // deleted later by QWidget's destructor and must not use its bloc pointer by then.
    m_bloc->close();
}

QWidget *InvitePage::make(const RouteSettings &settings)
{
    auto &registry = ServiceRegistry::instance();
    const std::shared_ptr<UIX> uix = registry.of<UIX>();
    InviteBloc::Collaborators with;
    with.checkInvitation = [netx = *registry.of<NetX>()](QString code) {
        return AuthApis(netx).checkInvitation(std::move(code));
    };
    // Replaced, so going back never returns to the invitation.
    with.openMainPage = [] { RouterX::pushReplacementNamed(QStringLiteral("index")); };
    with.centreToast = [uix](const QString &text) { uix->showCenterToast(text); };
    with.centreToastLang = [uix](LangKey key) { uix->showCenterToastLang(key); };
    const std::shared_ptr<I18N> texts = registry.of<I18N>();
    return new InvitePage(settings, std::move(with), texts,
                          [web = registry.of<WebLinkOpener>()](const QString &url) { web->open(url); });
}

#include "moc_invite_page.cpp"
