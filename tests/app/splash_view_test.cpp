#include "app/splash_view.h"
#include "core/i18n.h"
#include "core/sp.h"
#include "support/test_support.h"

#include <QImage>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct SplashViewTest : testing::Test {
    std::shared_ptr<I18N> texts = TestSupport::freshTexts();

    void TearDown() override { SP::closeForTests(); }
};

// How many pixels of the frame differ from the plain background the splash fills first.
int drawnPixels(const QImage &frame)
{
    const QImage image = frame.convertToFormat(QImage::Format_RGB32);
    int drawn = 0;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            drawn += image.pixel(x, y) != qRgb(0x2B, 0x2B, 0x2B);
    return drawn;
}

} // namespace

// Covered by the routes above it the splash lets its pictures go; shown again, it reads them
// anew and draws the frame it drew before.
TEST_F(SplashViewTest, hiddenSplash_drawsTheSameFrameWhenShownAgain)
{
    SplashView view({}, texts);
    view.resize(300, 500);
    view.show();
    TestSupport::settle();
    const QImage before = view.grab().toImage();
    ASSERT_GT(drawnPixels(before), 100) << "the poster and the logo are drawn";

    view.hide();
    view.show();
    TestSupport::settle();
    EXPECT_EQ(view.grab().toImage(), before);
}
