/*
 * Checks that setting up the routes a second time adds no duplicates.
 */
#include "app/routes.h"

#include "ui/window/router_x.h"

#include <gtest/gtest.h>

TEST(Routes, initRoutesTwice_leavesTheFourRoutesInTheirOrder)
{
    RouterX::resetForTests();
    Routes::initRoutes();
    Routes::initRoutes();
    std::vector<std::string> names;
    for (const RoutePage &route : RouterX::routePages())
        names.push_back(route.name.toStdString());
    EXPECT_EQ(names, (std::vector<std::string>{"splash", "index", "login", "invite"}));
    // The route list is shared, so later tests must find it reset.
    RouterX::resetForTests();
}
