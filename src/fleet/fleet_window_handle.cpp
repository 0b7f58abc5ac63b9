/*
 * Starts the controller's coroutines through ErrorGuard and returns without waiting for them.
 */
#include "fleet/fleet_window_handle.h"

#include "core/error_guard.h"
#include "fleet/window_controller.h"

FleetWindowHandle::FleetWindowHandle(std::shared_ptr<WindowController> controller)
    : m_controller(std::move(controller))
{
}

int FleetWindowHandle::windowId() const
{
    return m_controller->windowId();
}

void FleetWindowHandle::focus()
{
    // The lambda owns a share of the controller, so it does not depend on this handle, which may
    // be destroyed while the work is under way.
    auto controller = m_controller;
    ErrorGuard::spawn("focus window", [controller]() { return controller->focus(); });
}

void FleetWindowHandle::close()
{
    auto controller = m_controller;
    ErrorGuard::spawn("close window", [controller]() { return controller->close(); });
}

void FleetWindowHandle::minimize()
{
    auto controller = m_controller;
    ErrorGuard::spawn("minimize window", [controller]() { return controller->minimize(); });
}
