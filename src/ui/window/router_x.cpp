/*
 * Looks up pages by name in a table and hands them to the attached navigator. Table, navigator and
 * current settings share one process-wide state, so the table and the navigator must be set before
 * a named push can show a listed page. Navigation calls pass through attachedNavigator, which
 * throws when there is none.
 */
#include "ui/window/router_x.h"

#include "ui/window/route_navigator.h"

#include <QLabel>

#include <cstdio>
#include <stdexcept>

namespace {

struct RouterState {
    std::vector<RoutePage> pages;
    // Becomes null by itself when the navigator is destroyed, so later navigation throws instead
    // of using a dead pointer.
    QPointer<RouteNavigator> navigator;
    std::optional<RouteSettings> current;
};

RouterState &router()
{
    static RouterState state;
    return state;
}

RouteNavigator &attachedNavigator()
{
    RouteNavigator *navigator = router().navigator;
    if (!navigator)
        throw std::runtime_error(RouterX::noNavigatorText);
    return *navigator;
}

QWidget *missingPage(const QString &name)
{
    auto *page = new QLabel(RouterX::missingText(name));
    page->setAlignment(Qt::AlignCenter);
    page->setAutoFillBackground(true);
    return page;
}

} // namespace

void RouterX::setRoutePages(std::vector<RoutePage> pages)
{
    router().pages = std::move(pages);
}

const std::vector<RoutePage> &RouterX::routePages()
{
    return router().pages;
}

void RouterX::setNavigator(RouteNavigator *navigator)
{
    router().navigator = navigator;
}

RouteNavigator *RouterX::navigator()
{
    return router().navigator;
}

QString RouterX::missingText(const QString &name)
{
    return QStringLiteral("页面丢失了 ") + name;
}

QWidget *RouterX::generateRoute(const RouteSettings &settings)
{
    // The first entry with the name wins; a later duplicate is never reached.
    for (const RoutePage &route : router().pages) {
        if (route.name != settings.name)
            continue;
        // Stored before the builder runs, so a builder that asks for currentSettings gets its own
        // route.
        router().current = settings;
        const QByteArray dashes(49, '-');
        const QByteArray name = settings.name.isNull() ? QByteArray("null") : settings.name.toUtf8();
        std::printf("%s\n----打开新页面:%s--------------\n%s\n", dashes.constData(), name.constData(), dashes.constData());
        std::fflush(stdout);
        return route.builder(settings);
    }
    // An unknown name leaves the current settings at the last route found.
    return missingPage(settings.name);
}

const std::optional<RouteSettings> &RouterX::currentSettings()
{
    return router().current;
}

void RouterX::pushNamed(const QString &name)
{
    // Fetched before the page is built: without a navigator this throws first, and no page is left
    // without an owner.
    RouteNavigator &navigator = attachedNavigator();
    navigator.push(generateRoute(RouteSettings{name, nullptr}));
}

void RouterX::pushReplacementNamed(const QString &name)
{
    RouteNavigator &navigator = attachedNavigator();
    navigator.replaceTop(generateRoute(RouteSettings{name, nullptr}));
}

void RouterX::pop()
{
    attachedNavigator().pop();
}

bool RouterX::checkCanPop()
{
    return attachedNavigator().canPop();
}

void RouterX::resetForTests()
{
    // Forgets the navigator without deleting it.
    router() = RouterState{};
}
