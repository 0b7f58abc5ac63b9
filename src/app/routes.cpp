#include "app/routes.h"

#include "app/route_frame.h"
#include "app/splash_page.h"
#include "app/stand_in_main_page.h"
#include "core/i18n.h"
#include "core/service_registry.h"
#include "platform/startup_trace.h"
#include "ui/router_x.h"

namespace {

std::shared_ptr<I18N> texts()
{
    auto &registry = ServiceRegistry::instance();
    return registry.has<I18N>() ? registry.of<I18N>() : nullptr;
}

// Every page of the table tells the start-up trace which route opened, for the process tests.
RoutePage traced(const char *name, std::function<QWidget *(const RouteSettings &)> build)
{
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
        // The generation panel grows here; until it exists the page offers the languages and the
        // tool windows.
        traced("index", [](const RouteSettings &) {
            return new RouteFrame(QStringLiteral("index"), texts(), new StandInMainPage(texts()));
        }),
        // The login form and the invitation form come with the account screens.
        traced("login", [](const RouteSettings &) { return new RouteFrame(QStringLiteral("login"), texts(), nullptr); }),
        traced("invite", [](const RouteSettings &) { return new RouteFrame(QStringLiteral("invite"), texts(), nullptr); }),
    });
}
