/*
 * Tests one tool window page that believes it is window 60 of a fleet. The transport is a
 * recorder: calls the page makes are read from it, and deliver() plays the main window, number 0,
 * by handing calls to its incoming handler. The effects are then checked on the event bus, the
 * window controller and the page's texts.
 */
#include "fleet/recording_transport.h"
#include "core/app_paths.h"
#include "core/event_bus.h"
#include "core/global_events.h"
#include "core/i18n.h"
#include "core/sp.h"
#include "fleet/fleet_endpoint.h"
#include "fleet/window_controller.h"
#include "fleet/window_fleet.h"
#include "support/recording_window_controller.h"
#include "support/test_support.h"
#include "toolwin/tool_window_page.h"

#include <QFile>

#include <gtest/gtest.h>

using TestSupport::drainEvents;

namespace {

struct PageFixture : testing::Test {
    std::shared_ptr<RecordingTransport> host = std::make_shared<RecordingTransport>();
    std::shared_ptr<RecordingWindowController> controller = std::make_shared<RecordingWindowController>();
    std::shared_ptr<I18N> texts;
    std::unique_ptr<ToolWindowPage> page;

    void SetUp() override
    {
        // The window started in simplified Chinese, with the program's own language files.
        texts = TestSupport::freshTexts();
        auto endpoint = FleetEndpoint::create(60);
        endpoint->setTransport(host);
        // The endpoint must be in place before the page is constructed, since the first test
        // expects the page's opening call on this transport.
        WindowFleet::setEndpoint(endpoint);
        RouteSettings route{QStringLiteral("CROP_IMG"), Json{{"img", "/tmp/ori.png"}, {"psConfig", {{"w", 512}}}}};
        page = std::make_unique<ToolWindowPage>(QStringLiteral("CROP_IMG"), controller, route, nullptr, texts);
        drainEvents();
    }
    void TearDown() override
    {
        // The page goes before the endpoint it talks through is taken away.
        page.reset();
        WindowFleet::setEndpoint(nullptr);
        SP::closeForTests();
    }

    void deliver(const char *method, Json arguments)
    {
        TestSupport::runTask(host->incoming(QStringLiteral("window_fleet/channel"), QString::fromLatin1(method),
                                            Json{{"fromWindowId", 0}, {"arguments", std::move(arguments)}}));
        // The handler has finished by now, but events it posted may still wait; draining them lets
        // a test check right after deliver().
        drainEvents();
    }
};

} // namespace

TEST_F(PageFixture, showsItsKindAndLaunchArguments_andTellsTheMainWindowItOpened)
{
    // Parsed before comparing, so spacing and key order in the shown text do not matter.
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
    // Neither another window's number nor a call without arguments may focus this window, yet both
    // must still reach the bus; with the matching call below that makes three events.
    deliver("sub_window_focus", Json{{"windowId", 70}});
    deliver("sub_window_focus", nullptr);
    EXPECT_EQ(controller->focused, 0);
    deliver("sub_window_focus", Json{{"windowId", 60}});
    EXPECT_EQ(controller->focused, 1);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].fromWindowId, 0);
    // Entry 1 is the call with null arguments, which arrives as an empty optional and not as a
    // JSON null.
    EXPECT_FALSE(seen[1].arguments.has_value());
    sub.cancel();
}

TEST_F(PageFixture, languageChangeForThisWindow_reloadsItsTexts_withoutStoringTheLanguage)
{
    EXPECT_EQ(page->titleText(), QStringLiteral("扩图 (60)"));
    // 50 is not this window's number, so the title stays Chinese.
    deliver("change_lang", Json{{"windowId", 50}, {"lang", "en_US"}});
    EXPECT_EQ(page->titleText(), QStringLiteral("扩图 (60)"));

    deliver("change_lang", Json{{"windowId", 60}, {"lang", "en_US"}});
    EXPECT_EQ(texts->currentLang(), Lang::en_US);
    EXPECT_EQ(page->titleText(), QStringLiteral("Expand image (60)"));
    deliver("change_lang", Json{{"windowId", 60}, {"lang", "zh_HK"}});
    EXPECT_EQ(page->titleText(), QStringLiteral("擴圖 (60)"));
    // After two changes of language the stored setting is still empty: the switch holds for this
    // window's texts only.
    EXPECT_TRUE(SP::getString(QStringLiteral("lang")).isEmpty());

    // An unknown code keeps the language.
    deliver("change_lang", Json{{"windowId", 60}, {"lang", "xx"}});
    EXPECT_EQ(texts->currentLang(), Lang::zh_HK);
    EXPECT_EQ(page->titleText(), QStringLiteral("擴圖 (60)"));
}
