/*
 * Checks that SwappableService keeps one replaceable instance for each service type. instance()
 * answers with the type's builtIn() until setInstance() installs another object, and a null
 * pointer brings the built-in one back. Two services are used to show that their installed objects
 * are kept apart.
 */
#include "core/swappable_service.h"

#include <gtest/gtest.h>

namespace {

struct Named {
    explicit Named(const char *n)
        : name(n)
    {
    }
    virtual ~Named() = default;
    const char *name;
};

class Clock : public Named, public SwappableService<Clock> {
public:
    using Named::Named;

private:
    // builtIn() is private, so the base template can reach it only as a friend.
    friend class SwappableService<Clock>;
    static Clock &builtIn()
    {
        static Clock real("real clock");
        return real;
    }
};

class Screens : public Named, public SwappableService<Screens> {
public:
    using Named::Named;

private:
    friend class SwappableService<Screens>;
    static Screens &builtIn()
    {
        static Screens real("real screens");
        return real;
    }
};

} // namespace

TEST(SwappableService, builtInAnswers_untilOneIsInstalled_andAgainOnceItIsRemoved_eachServiceOnItsOwn)
{
    EXPECT_STREQ(Clock::instance().name, "real clock");
    Clock virtualClock("virtual clock");
    Clock::setInstance(&virtualClock);
    EXPECT_EQ(&Clock::instance(), &virtualClock);
    // Installing one service leaves every other one as it was.
    EXPECT_STREQ(Screens::instance().name, "real screens");
    Screens fakeScreens("fake screens");
    Screens::setInstance(&fakeScreens);
    EXPECT_EQ(&Screens::instance(), &fakeScreens);
    EXPECT_EQ(&Clock::instance(), &virtualClock);

    // The installed objects are locals of this test and instance() refers to them directly, so
    // they must be taken out before they are destroyed.
    Clock::setInstance(nullptr);
    Screens::setInstance(nullptr);
    EXPECT_STREQ(Clock::instance().name, "real clock");
    EXPECT_STREQ(Screens::instance().name, "real screens");
}
