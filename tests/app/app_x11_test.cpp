// Focus and moves between window processes need a real X server with a window manager.
#include "fleet/enum_window.h"
#include "fleet/fleet_endpoint.h"
#include "fleet/fleet_host.h"
#include "fleet/multi_window_launcher.h"
#include "fleet/window_controller.h"
#include "fleet/window_fleet.h"
#include "support/test_support.h"
#include "trace_file.h"

#include <gtest/gtest.h>

using TestSupport::runTask;

namespace {

std::function<bool(const Json &)> windowEvent(int windowId, const char *name, double after = 0)
{
    return [=](const Json &r) {
        return r.value("windowId", -1) == windowId && r.value("name", "") == name && r.value("ms", 0.0) > after;
    };
}

} // namespace

TEST(WindowProcessesX11, focusMovesBetweenToolWindows_andTheHostMovesThem)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server";
    TraceFile trace;
    trace.useForChildren();
    qputenv("QT_QPA_PLATFORM", "xcb");
    FleetHost host;
    host.setProgram(QStringLiteral(PIXVANE_EXECUTABLE));
    ASSERT_TRUE(host.listen());
    auto endpoint = FleetEndpoint::create(0);
    endpoint->setTransport(host.localTransport());
    WindowFleet::setEndpoint(endpoint);

    runTask(MultiWindowLauncher::launchMultiWindow(EnumWindow::CROP_IMG), 20000);
    ASSERT_TRUE(trace.waitFor("windowEvent", windowEvent(60, "focus")));
    runTask(MultiWindowLauncher::launchMultiWindow(EnumWindow::HOTKEY), 20000);
    const auto hotkeyFocus = trace.waitFor("windowEvent", windowEvent(70, "focus"));
    ASSERT_TRUE(hotkeyFocus);
    EXPECT_TRUE(trace.waitFor("windowEvent", windowEvent(60, "blur", (*hotkeyFocus)["ms"].get<double>() - 1000)));

    // Launching the open kind again brings it forward.
    const double before = (*hotkeyFocus)["ms"].get<double>();
    runTask(MultiWindowLauncher::launchMultiWindow(EnumWindow::CROP_IMG), 20000);
    EXPECT_TRUE(trace.waitFor("windowEvent", windowEvent(60, "focus", before)));
    EXPECT_TRUE(trace.waitFor("windowEvent", windowEvent(70, "blur", before)));

    auto controller = WindowController::fromWindowId(60);
    runTask(controller->setFrame(QRectF(120, 90, 700, 500)));
    EXPECT_TRUE(trace.waitFor("windowEvent", windowEvent(60, "moved", before)));
    WindowFleet::setEndpoint(nullptr);
}
