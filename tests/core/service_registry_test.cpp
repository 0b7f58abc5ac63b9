#include "core/service_registry.h"

#include <gtest/gtest.h>

namespace {

struct Prefs {
    static constexpr const char *serviceName = "SP";
    int id = 0;
};

struct Logger {
    static constexpr const char *serviceName = "AliLog";
};

// Another type that names itself like Prefs: one registry entry.
struct PrefsAlias {
    static constexpr const char *serviceName = "SP";
};

class ServiceRegistryTest : public ::testing::Test {
protected:
    ServiceRegistry registry;
};

TEST_F(ServiceRegistryTest, firstRegistrationWins_secondBuilderNeverCalled)
{
    bool secondCalled = false;
    registry.registerService<Prefs>([] { return std::make_shared<Prefs>(Prefs{1}); });
    registry.registerService<Prefs>([&] {
        secondCalled = true;
        return std::make_shared<Prefs>(Prefs{2});
    });
    EXPECT_EQ(registry.of<Prefs>()->id, 1);
    EXPECT_FALSE(secondCalled);
}

TEST_F(ServiceRegistryTest, lookupBuildsOnceAndReturnsTheSameObject)
{
    int builds = 0;
    registry.registerService<Prefs>([&] {
        ++builds;
        return std::make_shared<Prefs>();
    });
    EXPECT_TRUE(registry.has<Prefs>());
    EXPECT_EQ(builds, 0) << "has() must not build";
    auto a = registry.of<Prefs>();
    auto b = registry.of<Prefs>();
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(builds, 1);
    EXPECT_TRUE(registry.has<Prefs>());
    EXPECT_EQ(registry.buildOrder(), std::vector<std::string>{"SP"});
}

TEST_F(ServiceRegistryTest, missingServiceFailsWithItsNameInBothPlaces)
{
    EXPECT_FALSE(registry.has<Logger>());
    try {
        registry.of<Logger>();
        FAIL() << "lookup of an unregistered service must fail";
    } catch (const ServiceNotFound &e) {
        EXPECT_STREQ(e.what(), "\"AliLog\" not found. You need to call \"register(Function0<AliLog> builder)\")\"");
    }
    try {
        registry.of<Prefs>();
        FAIL();
    } catch (const ServiceNotFound &e) {
        EXPECT_STREQ(e.what(), "\"SP\" not found. You need to call \"register(Function0<SP> builder)\")\"");
    }
}

TEST_F(ServiceRegistryTest, typesWithOneNameShareTheEntry)
{
    registry.registerService<Prefs>([] { return std::make_shared<Prefs>(); });
    EXPECT_TRUE(registry.has<PrefsAlias>());
}

TEST_F(ServiceRegistryTest, builderGivingNothingFailsAndIsNotKept)
{
    int builds = 0;
    registry.registerService<Prefs>([&]() -> std::shared_ptr<Prefs> {
        ++builds;
        return nullptr;
    });
    EXPECT_THROW(registry.of<Prefs>(), std::logic_error);
    EXPECT_THROW(registry.of<Prefs>(), std::logic_error);
    EXPECT_EQ(builds, 2);
}

TEST_F(ServiceRegistryTest, registrationOrderIsRecorded)
{
    registry.registerService<Logger>([] { return std::make_shared<Logger>(); });
    registry.registerService<Prefs>([] { return std::make_shared<Prefs>(); });
    registry.registerService<Logger>([] { return std::make_shared<Logger>(); });
    EXPECT_EQ(registry.registrationOrder(), (std::vector<std::string>{"AliLog", "SP"}));
}

} // namespace
