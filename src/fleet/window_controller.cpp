/*
 * Makes a controller on this process's endpoint; the id is not checked here.
 */
#include "fleet/window_controller.h"

#include "fleet/window_controller_main_impl.h"
#include "fleet/window_fleet.h"

std::shared_ptr<WindowController> WindowController::fromWindowId(int windowId)
{
    return std::make_shared<WindowControllerMainImpl>(WindowFleet::endpoint(), windowId);
}
