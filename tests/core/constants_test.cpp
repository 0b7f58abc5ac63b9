/*
 * Checks the ports and web addresses that come from environment variables, and what is used when a
 * variable is unset, empty or invalid. The tests change the variables and ask Constants again
 * within one process, so a value must not be remembered from an earlier read. Since the
 * environment and the settings inside Constants are shared by the whole process, the fixture saves
 * the variables before a test and puts them back after it.
 */
#include "core/constants.h"

#include "support/virtual_timer_service.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

class ConstantsTest : public ::testing::Test {
protected:
    // The test program's own settings (the loopback doubles) come back for the tests after.
    void SetUp() override
    {
        // An unset variable is kept apart from one set to empty, because TearDown() has to unset
        // the first and not give it an empty value.
        for (const char *name : variables)
            saved.push_back(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    }
    void TearDown() override
    {
        Constants::resetForTests();
        for (size_t i = 0; i < std::size(variables); ++i) {
            if (saved[i])
                qputenv(variables[i], *saved[i]);
            else
                qunsetenv(variables[i]);
        }
    }

    // A variable that a test changes has to be listed here, or its value leaks into later tests.
    // The entries of saved follow this order.
    static constexpr const char *variables[] = {"PIXVANE_PS_PORT", "PIXVANE_EVENT_PORT", "PIXVANE_BACKEND_URL",
                                                "PIXVANE_WEB_URL", "PIXVANE_EXPAND_TUTORIAL_URL"};
    std::vector<std::optional<QByteArray>> saved;
};

TEST_F(ConstantsTest, portsComeFromTheEnvironmentWhenValid)
{
    qunsetenv("PIXVANE_PS_PORT");
    qunsetenv("PIXVANE_EVENT_PORT");
    EXPECT_EQ(Constants::psPort(), 61201);
    EXPECT_EQ(Constants::eventPort(), 61203);
    qputenv("PIXVANE_PS_PORT", "40001");
    qputenv("PIXVANE_EVENT_PORT", "not a port");
    EXPECT_EQ(Constants::psPort(), 40001);
    EXPECT_EQ(Constants::eventPort(), 61203);
    // Above 65535, the highest port there is. The built-in port comes back, not the 40001 read
    // just before.
    qputenv("PIXVANE_PS_PORT", "70000");
    EXPECT_EQ(Constants::psPort(), 61201);
    qputenv("PIXVANE_EVENT_PORT", "0");
    EXPECT_EQ(Constants::eventPort(), 0) << "0 asks for any free port";
}

TEST_F(ConstantsTest, backendHostFollowsTheBuildKindUnlessOverridden)
{
    qunsetenv("PIXVANE_BACKEND_URL");
    Constants::setDebugEnvForTests(false);
    EXPECT_EQ(Constants::backendHost(), Constants::domainRelease());
    Constants::setDebugEnvForTests(true);
    EXPECT_EQ(Constants::backendHost(), Constants::domainDebug());
    EXPECT_NE(Constants::domainDebug(), Constants::domainRelease());
    // The debug build is still set here, so the override is shown to win over the build's own
    // host.
    qputenv("PIXVANE_BACKEND_URL", "http://127.0.0.1:9/");
    EXPECT_EQ(Constants::backendHost(), "http://127.0.0.1:9/");
}

TEST_F(ConstantsTest, expandTutorialIsTheBuildsUnlessOverridden)
{
    qunsetenv("PIXVANE_EXPAND_TUTORIAL_URL");
    // Read while the variable is unset, to compare with once an empty setting is in place.
    const QString built = Constants::expandTutorial();
    EXPECT_TRUE(built.startsWith("https://")) << built.toStdString();
    qputenv("PIXVANE_EXPAND_TUTORIAL_URL", "http://127.0.0.1:9/web/expand-tutorial");
    EXPECT_EQ(Constants::expandTutorial(), "http://127.0.0.1:9/web/expand-tutorial");
    qputenv("PIXVANE_EXPAND_TUTORIAL_URL", "");
    EXPECT_EQ(Constants::expandTutorial(), built) << "an empty setting keeps the build's";
}

TEST_F(ConstantsTest, webLinksAreBuiltOnTheWebSite)
{
    // The clock stands still unless it is advanced, so both reads of a link below fall in the same
    // millisecond and their stamps can differ only if the code makes them.
    VirtualTimerService clock(1'700'000'000'000);
    clock.install();
    qputenv("PIXVANE_WEB_URL", "https://web.test");
    for (bool debugBuild : {false, true}) {
        Constants::setDebugEnvForTests(debugBuild);
        EXPECT_EQ(Constants::webHost(), "https://web.test") << debugBuild;
    }
    // One "/" between the site and the page, whether or not the site's address ends with one.
    EXPECT_EQ(Constants::invitation(), "https://web.test/index.html?sfrom=");
    qputenv("PIXVANE_WEB_URL", "https://web.test/");
    EXPECT_EQ(Constants::invitation(), "https://web.test/index.html?sfrom=");
    qputenv("PIXVANE_WEB_URL", "https://web.test");

    struct Case {
        QString (*link)();
        const char *page;
    };
    const Case cases[] = {
        {&Constants::registerPage, "https://web.test/index.html?v="},
        {&Constants::forgetPassword, "https://web.test/index.html?scheme=forgetPassword&v="},
        {&Constants::aboutUs, "https://web.test/index.html?v="},
    };
    for (const Case &c : cases) {
        const QString first = c.link();
        const QString second = c.link();
        ASSERT_TRUE(first.startsWith(c.page)) << first.toStdString();
        ASSERT_TRUE(second.startsWith(c.page)) << second.toStdString();
        // What follows the page's prefix must be a number and nothing else: toLongLong() gives 0
        // for other text, which fails the comparison with the clock.
        const qint64 stamp = first.mid(qstrlen(c.page)).toLongLong();
        EXPECT_GE(stamp, clock.nowMs()) << first.toStdString();
        EXPECT_GT(second.mid(qstrlen(c.page)).toLongLong(), stamp) << "two reads in one millisecond differ";
    }
}

TEST_F(ConstantsTest, webLinksFollowTheAccountsWebSiteOnceConnected)
{
    qputenv("PIXVANE_WEB_URL", "https://web.test");
    QString account;
    Constants::setWebHostSource([&] { return account.isEmpty() ? Constants::webUrl() : account; });
    EXPECT_EQ(Constants::webHost(), "https://web.test");
    // Changed after the source was set, so the new host shows only if the source is asked again at
    // each read.
    account = "https://group.test";
    EXPECT_EQ(Constants::webHost(), "https://group.test");
    EXPECT_TRUE(Constants::aboutUs().startsWith("https://group.test/index.html?v="));
    EXPECT_EQ(Constants::invitation(), "https://group.test/index.html?sfrom=");
}

} // namespace
