#include "platform/font_families.h"
#include "platform/font_warm_up.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace {

// Runs `work` on a thread of its own and answers whether it ended. A guard against a wait that
// never ends, far beyond what the work takes on a busy machine, not a measure: such a wait fails
// its case instead of holding the whole program. What `work` uses must outlive it (it is left
// running when it does not end).
bool ends(std::function<void()> work)
{
    auto ended = std::make_shared<std::promise<void>>();
    std::future<void> done = ended->get_future();
    std::thread([ended, work = std::move(work)] {
        work();
        ended->set_value();
    }).detach();
    return done.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
}

} // namespace

// A window that fails before its application object exists never hands the database step over:
// dropping the warm-up must not wait for it.
TEST(FontWarmUp, endsWithoutTheDatabaseStep)
{
    EXPECT_TRUE(ends([] { FontWarmUp warmUp; })) << "dropping the warm-up waits for a step never handed over";
}

// The step handed over right before finish() races the worker's wait: it still runs, and the
// worker ends, however the two meet.
TEST(FontWarmUp, databaseStepHandedOverRightBeforeFinish)
{
    FontFamilies::install();
    const QFont font(QString::fromLatin1(FontFamilies::regular));
    for (int round = 0; round < 20; ++round) {
        auto warmUp = std::make_shared<FontWarmUp>();
        auto added = std::make_shared<std::atomic<int>>(0);
        ASSERT_TRUE(ends([warmUp, font, added] {
            warmUp->warmDatabase(font, QStringLiteral("0%"), [added] { ++*added; });
            warmUp->finish();
            warmUp->finish();
        })) << "finish() never ends, round " << round;
        EXPECT_EQ(*added, 1) << "round " << round;
    }
}

// The window waits for the program's fonts before its first page: the wait ends once they are
// added, and never hangs where no database step was handed over or the worker ended first.
TEST(FontWarmUp, waitForFonts_endsOnceTheFontsAreAdded)
{
    FontFamilies::install();
    const QFont font(QString::fromLatin1(FontFamilies::regular));
    {
        FontWarmUp warmUp;
        std::atomic<bool> added = false;
        warmUp.warmDatabase(font, QStringLiteral("0%"), [&added] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            added = true;
        });
        warmUp.waitForFonts();
        EXPECT_TRUE(added);
    }
    {
        FontWarmUp warmUp;
        warmUp.waitForFonts();
    }
    {
        FontWarmUp warmUp;
        warmUp.finish();
        warmUp.warmDatabase(font, QStringLiteral("0%"), [] {});
        warmUp.waitForFonts();
    }
}
