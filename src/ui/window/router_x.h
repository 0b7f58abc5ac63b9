#pragma once

#include "core/page_state.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QWidget;
class RouteNavigator;

// A named route of the main window and the builder of its page.
struct RoutePage {
    QString name;
    std::function<QWidget *(const RouteSettings &)> builder;
};

// The main window's named routes and the way to them from anywhere in that window. One table and
// one navigator per process: a tool window shows one page and has no navigator, so navigating
// there fails (with the text callers of the main window's shell expect), and the failure is
// caught by the guard of whatever started it, never by the event loop.
class RouterX {
public:
    static constexpr const char *noNavigatorText = "please set globalNavigatorKey";

    static void setRoutePages(std::vector<RoutePage> pages);
    static const std::vector<RoutePage> &routePages();

    // The main window's navigator; null detaches it (the window is going).
    static void setNavigator(RouteNavigator *navigator);
    static RouteNavigator *navigator();

    // The page of the named route, or the page that says it is missing. A found route becomes the
    // current route settings and is announced on the console.
    static QWidget *generateRoute(const RouteSettings &settings);
    // The settings of the last route built from the table.
    static const std::optional<RouteSettings> &currentSettings();

    // Throw std::runtime_error(noNavigatorText) without a navigator.
    static void pushNamed(const QString &name);
    static void pushReplacementNamed(const QString &name);
    static void pop();
    static bool checkCanPop();

    // The text the missing-route page shows.
    static QString missingText(const QString &name);

    static void resetForTests();
};
