/*
 * Checks the design scale, the screen size and the window sizes that ScreenAdapter2 derives from
 * the display. The adapter's functions are static and take no display, so a test first creates a
 * FakeDisplayInfo, which supplies the area and pixel ratio, and then calls them. initialize()
 * stores the scale that scale() and sd() use afterwards, while scaleFor() returns one directly.
 */
#include "fake_display_info.h"
#include "platform/screen_adapter2.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using TestSupport::runTask;

TEST(ScreenAdapter2, scale_followsTheDisplayAgainstTheDesignArea)
{
    struct Case {
        QSizeF display;
        QSizeF window;
        double scale;
    };
    // With one side equal to the 1920 by 1056 design area, the other side's ratio is the scale; if
    // both differ it is the mean, (1.3333 + 1.3636) / 2 for 2560 by 1440. The scaled window plus
    // 200 must also fit. At scale 2 a height of 300 needs 800 of 1056 and passes, but 672 needs
    // 1544, so the scale becomes 1056 / 1544, about 0.68.
    const std::vector<Case> cases{
        {{1920, 1056}, {350, 672}, 1.0},
        {{1920, 1056}, {1016.8, 720}, 1.0},
        {{1280, 1056}, {350, 672}, 1280.0 / 1920},
        {{3840, 1056}, {350, 672}, 1056.0 / (672 * 2.0 + 200)},
        {{3840, 1056}, {350, 300}, 2.0},
        {{1920, 1080}, {350, 672}, 1080.0 / 1056},
        {{1920, 900}, {350, 672}, 900.0 / 1056},
        {{1920, 2112}, {1900, 672}, 1920.0 / (1900 * 2.0 + 200)},
        {{2560, 1440}, {350, 672}, (2560.0 / 1920 + 1440.0 / 1056) / 2},
    };
    for (const Case &c : cases) {
        FakeDisplayInfo display(c.display);
        EXPECT_DOUBLE_EQ(ScreenAdapter2::scaleFor(c.window), c.scale)
            << c.display.width() << "x" << c.display.height() << " window " << c.window.width();
    }
}

TEST(ScreenAdapter2, initialize_setsTheScaleOnce_andSdUsesIt)
{
    FakeDisplayInfo display(QSizeF(2560, 1440));
    runTask(ScreenAdapter2::initialize(QSizeF(350, 672)));
    EXPECT_DOUBLE_EQ(ScreenAdapter2::scale(), (2560.0 / 1920 + 1440.0 / 1056) / 2);
    EXPECT_EQ(ScreenAdapter2::screenSize(), QSizeF(2560, 1440));
    EXPECT_DOUBLE_EQ(sd(10), 10 * ScreenAdapter2::scale() * 0.8);

    // The display read at start stays the window's screen for its life.
    display.size = QSizeF(1920, 1056);
    // The second call recomputes the scale from the new area but keeps the first screen size;
    // sd(10) is then 10 * 1.0 * 0.8 = 8.
    runTask(ScreenAdapter2::initialize(QSizeF(350, 672)));
    EXPECT_EQ(ScreenAdapter2::screenSize(), QSizeF(2560, 1440));
    EXPECT_DOUBLE_EQ(ScreenAdapter2::scale(), 1.0);
    EXPECT_DOUBLE_EQ(sd(10), 8.0);
}

TEST(ScreenAdapter2, withoutDisplay_theScreenStaysAtItsDefault_andTheScaleIsOne)
{
    // No display at all, and displays that report no area: each counts as a failure to read one.
    const std::vector<std::optional<QSizeF>> failures{std::nullopt,       QSizeF(0, 0),     QSizeF(0, 1080),
                                                      QSizeF(1920, 0),    QSizeF(-1920, 1080),
                                                      QSizeF(1920, -1080), QSizeF(-1, -1)};
    for (const std::optional<QSizeF> &reported : failures) {
        const QString name = reported ? QStringLiteral("%1x%2").arg(reported->width()).arg(reported->height())
                                      : QStringLiteral("none");
        FakeDisplayInfo display(reported);
        EXPECT_DOUBLE_EQ(ScreenAdapter2::scaleFor(QSizeF(350, 672)), 1.0) << name.toStdString();
        runTask(ScreenAdapter2::initialize(QSizeF(350, 672)));
        EXPECT_EQ(ScreenAdapter2::screenSize(), QSizeF(1920, 1080)) << name.toStdString();
        // The default screen of 1920 by 1080 is not fed into the formula: that would give 1080 /
        // 1056, about 1.02.
        EXPECT_DOUBLE_EQ(ScreenAdapter2::scale(), 1.0) << name.toStdString();
        EXPECT_DOUBLE_EQ(sd(10), 8.0) << name.toStdString();
        EXPECT_EQ(runTask(ScreenAdapter2::calScaledWindowSize(QSizeF(350, 672), true)), QSizeF(350, 672))
            << name.toStdString();
    }
}

// Qt applies the display's pixel ratio to every window itself: the size handed to it is scaled
// once, by the design scale only, whatever the ratio and whoever asks.
TEST(ScreenAdapter2, scaledWindowSize_isInLogicalPixels_whateverThePixelRatio)
{
    for (const double ratio : {1.0, 1.25, 1.5, 2.0}) {
        FakeDisplayInfo display(QSizeF(1920, 1056), ratio);
        for (const bool pixelRatio : {true, false}) {
            EXPECT_EQ(runTask(ScreenAdapter2::calScaledWindowSize(QSizeF(350, 672), pixelRatio)), QSizeF(350, 672))
                << ratio << " " << pixelRatio;
        }
    }
    FakeDisplayInfo wide(QSizeF(2560, 1440), 2.0);
    // About 1.3485, so 655 by 590 becomes roughly 883 by 796; a ratio of 2.0 multiplied in would
    // double both.
    const double scale = (2560.0 / 1920 + 1440.0 / 1056) / 2;
    EXPECT_EQ(runTask(ScreenAdapter2::calScaledWindowSize(QSizeF(655, 590), true)),
              QSizeF(655 * scale, 590 * scale));
}
