#pragma once

#include "core/page_state.h"

#include <QSizeF>

#include <functional>
#include <memory>

class QWidget;
class WindowController;

// Makes the root view of a tool window's page from its window's controller and its route.
using PageBuilder = std::function<QWidget *(std::shared_ptr<WindowController> controller, const RouteSettings &route)>;

// One row of the window table: the kind's design size and the builder of its page.
struct WindowParams {
    QSizeF size;
    PageBuilder builder;
};
