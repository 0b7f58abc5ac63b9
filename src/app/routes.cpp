/*
 * Hands RouterX a table of page builders, each wrapped so that opening a route records its name
 * before the page is built. The splash page goes in bare, while the others sit in a RouteFrame.
 * SplashBloc navigates by the names "index" and "login", so these must stay in step with it.
 */
#include "app/routes.h"

#include "account/account_login_page.h"
#include "account/invite_page.h"
#include "app/main_page.h"
#include "app/route_frame.h"
#include "app/splash_page.h"
#include "platform/startup_trace.h"
#include "ui/window/router_x.h"

namespace {

// Every page of the table tells the start-up trace which route opened, for the process tests.
RoutePage traced(const char *name, std::function<QWidget *(const RouteSettings &)> build)
{
    // `name` is kept as a pointer, not copied: pass a string literal or something that outlives
    // the table.
    return RoutePage{QString::fromLatin1(name), [name, build = std::move(build)](const RouteSettings &settings) {
                         StartupTrace::record("route", Json{{"windowId", 0}, {"name", name}});
                         return build(settings);
                     }};
}

} // namespace

void Routes::initRoutes()
{
    RouterX::setRoutePages({
        traced("splash", &SplashPage::make),
        traced("index", [](const RouteSettings &settings) {
            // The frame's name repeats the table's key; change both together.
            return new RouteFrame(QStringLiteral("index"), MainPage::make(settings));
        }),
        traced("login", [](const RouteSettings &settings) {
            return new RouteFrame(QStringLiteral("login"), AccountLoginPage::make(settings));
        }),
        traced("invite", [](const RouteSettings &settings) {
            return new RouteFrame(QStringLiteral("invite"), InvitePage::make(settings));
        }),
    });
}
