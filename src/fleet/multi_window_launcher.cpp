/*
 * Brings a tool window forward when the host reports it as showing, and otherwise creates it and
 * sets it up. The check, the size calculation and the creation are awaited one after another. The
 * window operations after them are started detached, so the launch ends without their answers.
 */
#include "fleet/multi_window_launcher.h"

#include "core/constants.h"
#include "core/error_guard.h"
#include "fleet/window_controller.h"
#include "fleet/window_fleet.h"
#include "platform/screen_adapter2.h"

#include <functional>

namespace {

// Issued at once, in order, each without waiting for the host's answer.
void runDetached(const char *where, std::function<QCoro::Task<>()> operation)
{
    ErrorGuard::spawn(where, std::move(operation));
}

} // namespace

QString MultiWindowLauncher::launchArgumentText(const EnumWindow &kind, const Json &args)
{
    const Json text{{"windowName", kind.name}, {"args", args}};
    return QString::fromStdString(text.dump());
}

QCoro::Task<> MultiWindowLauncher::launchMultiWindow(EnumWindow kind, Json args)
{
    const int id = kind.id;
    // Awaited from a named local: GCC 12 has mishandled a task awaited inside a condition.
    auto showing = WindowFleet::isWindowShowing(id);
    const bool alreadyOpen = co_await showing;
    if (alreadyOpen) {
        // The open window gets just its own id here; `args` travel in the launch text of a new
        // window.
        Json focusArgs{{"windowId", id}};
        runDetached("focus tool window", [id, focusArgs]() -> QCoro::Task<> {
            co_await WindowFleet::invokeMethod(id, QStringLiteral("sub_window_focus"), focusArgs);
        });
        co_return;
    }
    const QSizeF size = co_await ScreenAdapter2::calScaledWindowSize(kind.designSize(), true);
    std::shared_ptr<WindowController> c = co_await WindowFleet::createWindow(id, launchArgumentText(kind, args));
    // The position (0, 0) is provisional: center() below needs this size to place the window. Each
    // lambda shares ownership of the controller, which this coroutine lets go when it ends.
    runDetached("tool window frame", [c, size] { return c->setFrame(QRectF(QPointF(0, 0), size)); });
    runDetached("tool window minimum size", [c, size] { return c->setMinimumSize(size); });
    // The window may grow to 1.2 times its starting size: 500 x 400 allows up to 600 x 480.
    runDetached("tool window maximum size", [c, size] { return c->setMaximumSize(size * 1.2); });
    runDetached("tool window centre", [c] { return c->center(); });
    runDetached("tool window title", [c] { return c->setTitle(QStringLiteral("Pixvane")); });
    runDetached("tool window title bar", [c] { return c->showTitleBar(false); });
    runDetached("tool window frameless", [c] { return c->setAsFrameless(); });
    runDetached("tool window on top", [c] { return c->setAlwaysOnTop(Constants::subWindowAlwaysOnTop); });
    runDetached("tool window show", [c] { return c->show(); });
    runDetached("tool window focus", [c] { return c->focus(); });
}
