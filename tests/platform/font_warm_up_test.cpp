#include "platform/font_families.h"
#include "platform/font_warm_up.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

// A window that fails before its application object exists never hands the database step over:
// dropping the warm-up must not wait for it.
TEST(FontWarmUp, endsWithoutTheDatabaseStep)
{
    FontWarmUp warmUp;
}

// The step handed over right before finish() races the worker's wait: it still runs, and the
// worker ends, however the two meet.
TEST(FontWarmUp, databaseStepHandedOverRightBeforeFinish)
{
    FontFamilies::install();
    const QFont font(QString::fromLatin1(FontFamilies::regular));
    for (int i = 0; i < 20; ++i) {
        FontWarmUp warmUp;
        warmUp.warmDatabase(font, QStringLiteral("0%"));
        warmUp.finish();
        warmUp.finish();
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
