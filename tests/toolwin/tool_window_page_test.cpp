#include "../fleet/recording_transport.h"
#include "core/event_bus.h"
#include "core/global_events.h"
#include "fleet/fleet_endpoint.h"
#include "fleet/window_controller.h"
#include "fleet/window_fleet.h"
#include "support/test_support.h"
#include "toolwin/tool_window_page.h"

#include <gtest/gtest.h>

using TestSupport::drainEvents;

namespace {

// Counts what the page asks of its window.
class CountingController : public WindowController {
public:
    int focused = 0;
    int closed = 0;
    int windowId() const override { return 60; }
    QCoro::Task<> show() override { co_return; }
    QCoro::Task<> focus() override
    {
        ++focused;
        co_return;
    }
    QCoro::Task<> close() override
    {
        ++closed;
        co_return;
    }
    QCoro::Task<> minimize() override { co_return; }
    QCoro::Task<> maximize() override { co_return; }
    QCoro::Task<> center() override { co_return; }
    QCoro::Task<> setAsFrameless() override { co_return; }
    QCoro::Task<> startDragging() override { co_return; }
    QCoro::Task<> setAlwaysOnTop(bool) override { co_return; }
    QCoro::Task<> showTitleBar(bool) override { co_return; }
    QCoro::Task<> setTitle(QString) override { co_return; }
    QCoro::Task<> setMinimumSize(QSizeF) override { co_return; }
    QCoro::Task<> setMaximumSize(QSizeF) override { co_return; }
    QCoro::Task<> setFrame(QRectF) override { co_return; }
    QCoro::Task<bool> startResizing(SubWindowResizeEdge) override { co_return false; }
};

struct PageFixture : testing::Test {
    std::shared_ptr<RecordingTransport> host = std::make_shared<RecordingTransport>();
    std::shared_ptr<CountingController> controller = std::make_shared<CountingController>();
    std::unique_ptr<ToolWindowPage> page;

    void SetUp() override
    {
        auto endpoint = FleetEndpoint::create(60);
        endpoint->setTransport(host);
        WindowFleet::setEndpoint(endpoint);
        RouteSettings route{QStringLiteral("CROP_IMG"), Json{{"img", "/tmp/ori.png"}, {"psConfig", {{"w", 512}}}}};
        page = std::make_unique<ToolWindowPage>(QStringLiteral("CROP_IMG"), controller, route, nullptr);
        drainEvents();
    }
    void TearDown() override
    {
        page.reset();
        WindowFleet::setEndpoint(nullptr);
    }
};

} // namespace

TEST_F(PageFixture, showsItsKindAndLaunchArguments_andTellsTheMainWindowItOpened)
{
    EXPECT_EQ(Json::parse(page->argumentsText().toStdString()),
              (Json{{"img", "/tmp/ori.png"}, {"psConfig", {{"w", 512}}}}));
    ASSERT_FALSE(host->calls.empty());
    EXPECT_EQ(host->calls[0].method, QStringLiteral("disable_main_control"));
    EXPECT_EQ(host->calls[0].arguments["targetWindowId"], 0);
}

TEST_F(PageFixture, callsFromOtherWindows_reachTheBus_andFocusRequestsForThisWindowFocusIt)
{
    std::vector<OnMultiWindowEvent> seen;
    auto sub = registerGlobalEvent<OnMultiWindowEvent>([&](const OnMultiWindowEvent &e) { seen.push_back(e); });
    ASSERT_TRUE(static_cast<bool>(host->incoming));
    auto deliver = [&](const char *method, Json arguments) {
        TestSupport::runTask(host->incoming(QStringLiteral("window_fleet/channel"), QString::fromLatin1(method),
                                            Json{{"fromWindowId", 0}, {"arguments", std::move(arguments)}}));
        drainEvents();
    };
    deliver("sub_window_focus", Json{{"windowId", 70}});
    deliver("sub_window_focus", nullptr);
    EXPECT_EQ(controller->focused, 0);
    deliver("sub_window_focus", Json{{"windowId", 60}});
    EXPECT_EQ(controller->focused, 1);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].fromWindowId, 0);
    EXPECT_FALSE(seen[1].arguments.has_value());
    sub.cancel();
}
