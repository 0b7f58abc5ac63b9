/*
 * Captures widgets to PNG data and reads the pixels back, and checks the painted circle the same
 * way. A capture first waits on the timer service and then encodes on a worker thread, so the
 * fixture moves a virtual clock for the first and waits in real time for the second.
 */
#include "ui/controls/x_circle.h"
#include "ui/pictures/capture_util.h"

#include "support/test_support.h"
#include "support/virtual_timer_service.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A view in two colours, left half and right half, so a capture shows its size and its layout.
class TwoColourView : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(0, 0, width() / 2, height()), QColor(0xFF04F1F4));
        // The right half takes what the left leaves, so an odd width has no gap: 121 splits into
        // 60 and 61.
        painter.fillRect(QRect(width() / 2, 0, width() - width() / 2, height()), QColor(0xFF5A87FE));
    }
};

class CaptureUtilTest : public ::testing::Test {
protected:
    void SetUp() override { clock.install(); }

    // Runs `task` while moving the virtual clock, so the capture's wait falls due.
    std::optional<QByteArray> capture(QCoro::Task<std::optional<QByteArray>> task, qint64 stepMs = 300)
    {
        // The outer optional tells whether the task has ended, the inner one is its answer; a
        // failed capture is thus not mistaken for a pending one.
        std::optional<std::optional<QByteArray>> result;
        // The coroutine reaches its captures through this lambda, which must therefore stay a
        // named local until the coroutine ends.
        auto waiter = [&]() -> QCoro::Task<> { result.emplace(co_await task); };
        auto running = waiter();
        // The encoding runs on a worker thread: each turn gives it real time too.
        for (int turn = 0; turn < 20 && !result; ++turn) {
            clock.advance(stepMs);
            TestSupport::waitUntil([&] { return result.has_value(); }, 250);
        }
        // Every wait has fallen due by now; a busy machine may still be encoding.
        EXPECT_TRUE(TestSupport::waitUntil([&] { return result.has_value(); }, 30000));
        return result ? *result : std::nullopt;
    }

    VirtualTimerService clock;
};

TEST_F(CaptureUtilTest, aViewIsRenderedOffScreenAtTheRoundedSize)
{
    TwoColourView view;
    const std::optional<QByteArray> png = capture(CaptureUtil::captureImage(&view, 120.5, 40.4));
    ASSERT_TRUE(png.has_value());
    const QImage picture = QImage::fromData(*png, "png");
    // 120.5 rounds up to 121 and 40.4 down to 40.
    ASSERT_EQ(picture.size(), QSize(121, 40));
    EXPECT_EQ(picture.devicePixelRatio(), 1.0);
    EXPECT_EQ(picture.pixelColor(10, 20), QColor(0xFF04F1F4));
    EXPECT_EQ(picture.pixelColor(110, 20), QColor(0xFF5A87FE));
    EXPECT_FALSE(view.isVisible());
}

TEST_F(CaptureUtilTest, theCaptureWaitsBeforeRendering)
{
    TwoColourView view;
    bool done = false;
    auto waiter = [&]() -> QCoro::Task<> {
        co_await CaptureUtil::captureImage(&view, 10, 10);
        done = true;
    };
    auto running = waiter();
    clock.advance(CaptureUtil::captureWaitMs - 1);
    TestSupport::drainEvents();
    EXPECT_FALSE(done);
    clock.advance(1);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return done; }));
}

TEST_F(CaptureUtilTest, nothingComesBackForAViewThatCannotBeCaptured)
{
    auto gone = std::make_unique<TwoColourView>();
    // The view is destroyed while the capture is still in its 300 ms wait, so the capture has to
    // notice this afterwards.
    auto task = CaptureUtil::exportWidgetFrame(gone.get(), QSize(50, 50), 300);
    gone.reset();
    EXPECT_EQ(capture(std::move(task)), std::nullopt);

    TwoColourView view;
    // A width of 0.4 rounds to 0, which leaves nothing to render.
    EXPECT_EQ(capture(CaptureUtil::captureImage(&view, 0.4, 50)), std::nullopt);

    QWidget window;
    // A view that already has a parent is refused.
    auto *inWindow = new TwoColourView;
    inWindow->setParent(&window);
    EXPECT_EQ(capture(CaptureUtil::captureImage(inWindow, 50, 50)), std::nullopt);
}

TEST(XCircleTest, aFilledCircleOfItsColourAndDiameter)
{
    X_Circle dot(QColor(0xFF00D40A), 10);
    EXPECT_EQ(dot.size(), QSize(10, 10));
    QImage picture(dot.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    // Leaving out DrawWindowBackground keeps the pixels outside the circle transparent.
    dot.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(picture.pixelColor(5, 5), QColor(0xFF00D40A));
    // The corner pixel's centre is about 6.4 from the middle, beyond the radius of 5.
    EXPECT_EQ(picture.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(picture.pixelColor(9, 9).alpha(), 0);

    dot.setColor(QColor(0xFFE03E4E));
    picture.fill(Qt::transparent);
    dot.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(picture.pixelColor(5, 5), QColor(0xFFE03E4E));
}

} // namespace
