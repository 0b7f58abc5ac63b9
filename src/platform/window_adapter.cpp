#include "platform/window_adapter.h"

#include "platform/platform_manager.h"
#include "platform/window_lifecyle.h"

#include <QPointer>
#include <QWidget>

#include <cmath>

namespace {

bool &pinned()
{
    static bool onTop = false;
    return onTop;
}

// One lifecycle listener for the main window, replaced on every setSize.
QPointer<WindowLifecyle> &lifecycle()
{
    static QPointer<WindowLifecyle> listener;
    return listener;
}

int pixels(double length)
{
    return static_cast<int>(std::lround(length));
}

} // namespace

bool WindowAdapter::alwaysOnTop()
{
    return pinned();
}

void WindowAdapter::setAlwaysOnTop(bool onTop)
{
    pinned() = onTop;
}

QCoro::Task<> WindowAdapter::setSize(QWidget *window, double height, double width, std::function<void()> callback,
                                     bool frameless, SystemInfo system)
{
    if (!window)
        co_return;
    const bool wasVisible = window->isVisible();
    if (window->isFullScreen() || window->isMaximized() || window->isMinimized())
        window->showNormal();
    // Loosen the limits first: a panel after the ball would otherwise be held to the ball's size.
    window->setMinimumSize(0, 0);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    window->resize(pixels(width), pixels(height));
    window->setMinimumSize(pixels(width), pixels(height));
    window->setMaximumSize(pixels(width * 1.2), pixels(height * 1.2));
    window->setAttribute(Qt::WA_TranslucentBackground);

    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint;
    bool onTop = pinned();
    // Sized before the window's services exist, so the answer is taken from the system directly.
    if (!PlatformManager::dragResizeEnabledOn(system)) {
        flags |= Qt::FramelessWindowHint;
    } else if (frameless) {
        flags |= Qt::FramelessWindowHint;
        onTop = true;
    } else {
        onTop = false;
    }
    if (onTop)
        flags |= Qt::WindowStaysOnTopHint;
    if (window->windowFlags() != flags)
        window->setWindowFlags(flags);
    if (!wasVisible || !window->isVisible())
        window->show();
    window->raise();
    window->activateWindow();

    if (lifecycle())
        delete lifecycle();
    lifecycle() = new WindowLifecyle(window);
    window->installEventFilter(lifecycle());
    if (callback)
        callback();
}
