/*
 * Tests the window decisions PlatformManager takes from the system and its major version, and its
 * check of the stored build environment. The window rules are tables of systems with expected
 * answers. The environment check works on the real preference store, which is closed and opened
 * again to see what was written to the file.
 */
#include "core/sp.h"
#include "platform/platform_manager.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <optional>

using TestSupport::runTask;

namespace {

using Os = SystemInfo::Os;

} // namespace

// On Windows the version decides: 10 passes, 6 and 7 do not. The static rule and the manager's
// asynchronous answer have to agree for each system.
TEST(PlatformManager, dragResize_isTheSystemsOwnOnWindows10AndLaterAndOnMacOnly)
{
    const std::vector<std::pair<SystemInfo, bool>> cases{
        {{Os::Windows, 10}, true}, {{Os::Windows, 6}, false}, {{Os::Windows, 7}, false}, {{Os::MacOS, 12}, true},
        {{Os::Linux, 0}, false},   {{Os::Android, 14}, false}, {{Os::IOS, 17}, false},   {{Os::Other, 0}, false},
    };
    for (const auto &[system, enabled] : cases) {
        EXPECT_EQ(PlatformManager::dragResizeEnabledOn(system), enabled) << int(system.os) << " " << system.majorVersion;
        EXPECT_EQ(runTask(PlatformManager(system, false).isDragResizeEnabled()), enabled);
    }
}

// Differs from the drag-resize rule on Linux, which gets grips although that rule says no there.
TEST(PlatformManager, toolWindowGrips_whereWindowsResizeByOwnEdgesAndOnLinux_notOnWindows7)
{
    const std::vector<std::pair<SystemInfo, bool>> cases{
        {{Os::Windows, 10}, true}, {{Os::Windows, 6}, false}, {{Os::MacOS, 12}, true},
        {{Os::Linux, 0}, true},    {{Os::Android, 14}, false}, {{Os::Other, 0}, false},
    };
    for (const auto &[system, grips] : cases)
        EXPECT_EQ(PlatformManager::toolWindowGripsOn(system), grips) << int(system.os) << " " << system.majorVersion;
}

// A missing or empty stored value counts as changed. For example, a non-test build expects
// "env_true"; finding "env_false", it clears the store, so "lang" is gone, and writes "env_true".
TEST(PlatformManager, checkEnv_clearsThePreferencesOnceWhenTheBuildEnvironmentChanged)
{
    struct Case {
        bool testBuild;
        std::optional<QString> stored;
        bool cleared;
    };
    const std::vector<Case> cases{
        {false, QStringLiteral("env_true"), false}, {true, QStringLiteral("env_false"), false},
        {false, QStringLiteral("env_false"), true}, {true, QStringLiteral("env_true"), true},
        {false, std::nullopt, true},                {true, QStringLiteral(""), true},
    };
    for (const Case &c : cases) {
        const std::string name = std::to_string(c.testBuild) + " " + c.stored.value_or("(none)").toStdString();
        // Each case starts from an emptied store, so nothing is left over from the case before;
        // "lang" then plays the preference that a clearing would lose.
        SP::closeForTests();
        SP::init();
        SP::removeAll();
        SP::set(QStringLiteral("lang"), QStringLiteral("en_US"));
        if (c.stored)
            SP::set(QStringLiteral("key_env"), *c.stored);

        const PlatformManager manager(SystemInfo{Os::Linux, 0}, c.testBuild);
        // Run twice to check that the expected value is still stored after a second check.
        runTask(manager.checkEnv());
        runTask(manager.checkEnv());

        // As the next window reads the file.
        SP::closeForTests();
        SP::init();
        EXPECT_EQ(SP::getString(QStringLiteral("key_env")), manager.expectedEnv()) << name;
        EXPECT_EQ(SP::getString(QStringLiteral("lang")), c.cleared ? QString() : QStringLiteral("en_US")) << name;
    }
    // The value is the reverse of the flag: a test build expects "env_false", any other
    // "env_true".
    EXPECT_EQ(PlatformManager(SystemInfo{}, false).expectedEnv(), QStringLiteral("env_true"));
    EXPECT_EQ(PlatformManager(SystemInfo{}, true).expectedEnv(), QStringLiteral("env_false"));
}
