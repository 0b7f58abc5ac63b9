#include "platform/font_families.h"
#include "platform/font_warm_up.h"

#include <gtest/gtest.h>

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
