#include "core/constants.h"

#include <gtest/gtest.h>

namespace {

class ConstantsTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        Constants::resetForTests();
        qunsetenv("PIXVANE_PS_PORT");
        qunsetenv("PIXVANE_EVENT_PORT");
        qunsetenv("PIXVANE_BACKEND_URL");
    }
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
    qputenv("PIXVANE_BACKEND_URL", "http://127.0.0.1:9/");
    EXPECT_EQ(Constants::backendHost(), "http://127.0.0.1:9/");
}

} // namespace
