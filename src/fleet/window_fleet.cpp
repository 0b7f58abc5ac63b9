/*
 * Keeps the one endpoint of this process and forwards every window operation to it. The endpoint
 * is created on first use when none was installed.
 */
#include "fleet/window_fleet.h"

#include "fleet/window_controller.h"

namespace {

std::shared_ptr<FleetEndpoint> &current()
{
    static std::shared_ptr<FleetEndpoint> endpoint;
    return endpoint;
}

} // namespace

std::shared_ptr<FleetEndpoint> WindowFleet::endpoint()
{
    // The fallback has id 0, the main window, so a tool window must install its own endpoint
    // before anything here is used.
    if (!current())
        current() = FleetEndpoint::create(0);
    return current();
}

void WindowFleet::setEndpoint(std::shared_ptr<FleetEndpoint> endpoint)
{
    // Handlers and listeners registered on the previous endpoint are not carried over.
    current() = std::move(endpoint);
}

QCoro::Task<std::shared_ptr<WindowController>> WindowFleet::createWindow(int windowId, QString arguments)
{
    // The named copy keeps the endpoint alive during the wait, even if another is installed
    // meanwhile.
    auto target = endpoint();
    co_return co_await target->createWindow(windowId, arguments);
}

QCoro::Task<Json> WindowFleet::invokeMethod(int targetWindowId, QString method, Json arguments)
{
    auto target = endpoint();
    co_return co_await target->invokeMethod(targetWindowId, method, arguments);
}

void WindowFleet::setMethodHandler(FleetEndpoint::MethodHandler handler)
{
    endpoint()->setMethodHandler(std::move(handler));
}

void WindowFleet::addListener(MultiWindowListener *listener)
{
    endpoint()->addListener(listener);
}

void WindowFleet::removeListener(MultiWindowListener *listener)
{
    endpoint()->removeListener(listener);
}

QList<MultiWindowListener *> WindowFleet::listeners()
{
    return endpoint()->listeners();
}

QCoro::Task<QList<int>> WindowFleet::getAllSubWindowIds()
{
    auto target = endpoint();
    co_return co_await target->getAllSubWindowIds();
}

QCoro::Task<bool> WindowFleet::isWindowShowing(int windowId)
{
    auto target = endpoint();
    co_return co_await target->isWindowShowing(windowId);
}
