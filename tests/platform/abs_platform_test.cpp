/*
 * Checks how PlatformInitial turns a SystemInfo into a platform family with its operations, and
 * how calls cross the native bridge in both directions. The tests that need a platform build it on
 * FakeNativeChannels and call init; outgoing calls are then read from the recorded messages, and
 * incoming ones are made through the handler of the bridge's method channel. Incoming calls end as
 * events on the global bus, so the queue is drained before the results are compared.
 */
#include "core/event_bus.h"
#include "core/global_events.h"
#include "fake_native_channels.h"
#include "platform/mobile_apis.h"
#include "platform/platform_initial.h"
#include "platform/platform_messenger.h"
#include "platform/web_apis.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

using Os = SystemInfo::Os;

// mobile and web are separate expectations because they are not opposites: the "other" system has
// the family web, yet both flags are false.
struct PlatformCase {
    const char *name;
    SystemInfo system;
    Platforms platform;
    bool mobile;
    bool web;
};

} // namespace

TEST(AbsPlatform, init_findsTheFamilyOfTheSystem_andItsOperations)
{
    const std::vector<PlatformCase> cases{
        {"Windows 11", {Os::Windows, 10}, Platforms::web, false, true},
        {"Windows 7", {Os::Windows, 6}, Platforms::web, false, true},
        {"macOS", {Os::MacOS, 14}, Platforms::web, false, true},
        {"Linux", {Os::Linux, 0}, Platforms::web, false, true},
        {"Android", {Os::Android, 14}, Platforms::qmAndroid, true, false},
        {"iOS", {Os::IOS, 17}, Platforms::qmIos, true, false},
        {"other", {Os::Other, 0}, Platforms::web, false, false},
    };
    for (const PlatformCase &c : cases) {
        // Fresh channels for each case keep the count of sent messages below from including an
        // earlier case.
        auto channels = std::make_shared<FakeNativeChannels>();
        PlatformInitial platform(channels, {}, c.system);
        // Before init the family already reads web, but there are no operations yet, so apis()
        // must not be used until init has run.
        EXPECT_EQ(platform.platform(), Platforms::web) << c.name;
        EXPECT_FALSE(platform.apis()) << c.name;

        platform.init();
        EXPECT_EQ(platformsText(platform.platform()), platformsText(c.platform)) << c.name;
        EXPECT_EQ(platform.isMobilePlatform(), c.mobile) << c.name;
        EXPECT_EQ(platform.isWebPlatform(), c.web) << c.name;
        EXPECT_EQ(dynamic_cast<MobileApis *>(platform.apis()) != nullptr, c.mobile) << c.name;
        // WebApis serves whatever is not mobile, so it is compared with !c.mobile and not with
        // c.web, which would fail for "other".
        EXPECT_EQ(dynamic_cast<WebApis *>(platform.apis()) != nullptr, !c.mobile) << c.name;
        // The bridge takes the native side's calls from init on, on every system.
        EXPECT_TRUE(channels->method(QStringLiteral("BRIDGE_METHOD_CHANNEL"))->hasHandler()) << c.name;

        // Opening an address goes through the bridge only on a mobile host.
        platform.apis()->launchSystemH5(QStringLiteral("https://pixvane.test/help?a=1&b=\"2\""));
        if (c.mobile) {
            ASSERT_EQ(channels->messages->sent.size(), 1u) << c.name;
            const Json message = Json::parse(channels->messages->sent[0].toStdString());
            EXPECT_EQ(message["callNativeMethod"], "launchSystemH5");
            // callParams is JSON text inside the JSON message and needs a second parse. The quotes
            // in the address show that both levels of escaping hold.
            EXPECT_EQ(Json::parse(message["callParams"].get<std::string>()),
                      (Json{{"url", "https://pixvane.test/help?a=1&b=\"2\""}}));
            EXPECT_EQ(platform.messenger()->pendingCallbacks().size(), 1);
        } else {
            EXPECT_TRUE(channels->messages->sent.isEmpty()) << c.name;
        }
    }
}

TEST(AbsPlatform, platformsText_namesTheFamily)
{
    EXPECT_EQ(platformsText(Platforms::qmAndroid), QStringLiteral("Platforms.qmAndroid"));
    EXPECT_EQ(platformsText(Platforms::hwAndroid), QStringLiteral("Platforms.hwAndroid"));
    EXPECT_EQ(platformsText(Platforms::qmIos), QStringLiteral("Platforms.qmIos"));
    EXPECT_EQ(platformsText(Platforms::hwIos), QStringLiteral("Platforms.hwIos"));
    EXPECT_EQ(platformsText(Platforms::web), QStringLiteral("Platforms.web"));
}

TEST(AbsPlatform, theNativeSidesEvents_reachTheWindowsBus_throughThePlatformCaller)
{
    auto channels = std::make_shared<FakeNativeChannels>();
    PlatformInitial platform(channels, {}, SystemInfo{Os::Linux, 0});
    platform.init();
    std::vector<bool> focus;
    // The handler writes to focus by reference, so the subscription is cancelled before the vector
    // goes away.
    auto sub = registerGlobalEvent<OnFocusEvent>([&](const OnFocusEvent &event) { focus.push_back(event.isResume); });
    channels->method(QStringLiteral("BRIDGE_METHOD_CHANNEL"))->callFromNative(QStringLiteral("onWindowFocusChanged"), Json("0"));
    channels->method(QStringLiteral("BRIDGE_METHOD_CHANNEL"))->callFromNative(QStringLiteral("onWindowFocusChanged"), Json("1"));
    TestSupport::drainEvents();
    EXPECT_EQ(focus, (std::vector<bool>{false, true}));

    // A second init leaves the bridge with one messenger that still takes the calls.
    platform.init();
    channels->method(QStringLiteral("BRIDGE_METHOD_CHANNEL"))->callFromNative(QStringLiteral("onWindowFocusChanged"), Json("1"));
    TestSupport::drainEvents();
    // Only one more true may arrive; a second messenger also handling the call would make it two.
    EXPECT_EQ(focus, (std::vector<bool>{false, true, true}));
    sub.cancel();
}
