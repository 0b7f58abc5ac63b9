#include "platform/screen_adapter2.h"
#include "support/test_support.h"
#include "ui/text_styles.h"
#include "ui/toast_view.h"
#include "ui_test_support.h"

#include <QTextLayout>
#include <QWidget>
#include <QtMath>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The about page's address toast of a machine without a browser (the demo's site), in the three
// languages, and a message of words alone, with no address to break anywhere.
const QString address = QStringLiteral("https://www.pixvane.test/index.html?v=1718000000000");
const QString messages[] = {
    QStringLiteral("The page could not be opened in a browser. Its address was copied: ") + address,
    QStringLiteral("无法打开网页，地址已复制：") + address,
    QStringLiteral("無法打開網頁，地址已複製：") + address,
    QStringLiteral("The picture cannot be laid out for expanding. Enlarge the window or select the picture again."),
};

// How many lines `message` takes in lines of `width`, wrapped as a toast wraps it.
int linesAt(const QString &message, const QFont &font, double width)
{
    QTextLayout layout(message, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return lines;
}

// The balanced width keeps the fewest lines the limit allows, and is the narrowest whole pixel
// that does: one pixel less takes another line. Only when no whole pixel under the limit keeps
// them is it the limit itself.
void expectBalanced(const QString &message, const QFont &font, double limit, double width)
{
    const int fewest = linesAt(message, font, limit);
    EXPECT_LE(width, limit);
    EXPECT_EQ(linesAt(message, font, width), fewest) << width;
    EXPECT_TRUE(width == limit || width == std::floor(width)) << width;
    const double narrower = std::ceil(width) - 1;
    if (narrower >= 1) {
        EXPECT_GT(linesAt(message, font, narrower), fewest) << width;
    }
}

// Limits that are seldom whole pixels: the window's width less its margins at a fractional scale.
// Each ends, at the narrowest whole pixel that keeps the message's line count. The sweep passes
// limits whose balanced width lies in their last pixel, where halving towards the limit would
// never end.
TEST(ToastViewTest, theBalancedWidthEndsAtTheNarrowestWholePixelForFractionalLimits)
{
    // The main window's at a scale of 1.0227 (360 units less the margins), then others.
    const double limits[] = {274.90176, 333.45, 335.4528, 343.6272, 200.5, 97.25, 48.999, 1.5, 12.0};
    // The toast's text at 13, 16 and 20 pixels.
    for (const double scale : {0.81816, 1.0227, 1.25}) {
        const UiTestSupport::ScaleScope scope(scale);
        // The toast's font as this machine draws it, and in the family a window draws it in (the
        // program's own, cut from WenQuanYi).
        const QFont toasts = Font_Regular_400(Qt::white, 16).font;
        QFont programs = toasts;
        programs.setFamilies({QStringLiteral("WenQuanYi Micro Hei")});
        for (const QFont &font : {toasts, programs}) {
            for (const QString &message : messages) {
                SCOPED_TRACE(font.family().toStdString() + " " + message.toStdString());
                for (const double limit : limits) {
                    SCOPED_TRACE(limit);
                    for (const auto position : {ToastView::Position::bottom, ToastView::Position::centre})
                        expectBalanced(message, font, limit, ToastView::balancedWidth(message, font, position, limit));
                }
                for (double limit = 40.37; limit < 380; limit += 2.71) {
                    SCOPED_TRACE(limit);
                    expectBalanced(message, font, limit,
                                   ToastView::balancedWidth(message, font, ToastView::Position::centre, limit));
                }
            }
        }
    }
}

// The main window on a 1920 x 1080 display (a scale of 1.0227) with its English address toast: the
// toast shows, its lines hold the whole address, and its box holds its lines inside the window.
TEST(ToastViewTest, theAddressToastShowsInWindowsOfFractionalScale)
{
    for (const double scale : {0.81816, 1.0227 * 1.25}) {
        const UiTestSupport::ScaleScope scope(scale);
        for (int windowWidth = 200; windowWidth < 460; windowWidth += 3) {
            SCOPED_TRACE(testing::Message() << scale << " " << windowWidth);
            QWidget window;
            window.resize(windowWidth, 700);
            window.show();
            auto *toast = new ToastView(&window);
            toast->present(messages[0], ToastView::Position::centre, 16);
            ASSERT_TRUE(toast->isVisible());
            EXPECT_EQ(toast->lines().join(QString()), messages[0]);
            EXPECT_LE(toast->width(), std::min(windowWidth, qCeil(sd(360))));
            EXPECT_LE(toast->lineWidth(), toast->width());
            EXPECT_GE(toast->height(), toast->lines().size() * toast->fontPixelSize());
            EXPECT_TRUE(window.rect().contains(toast->geometry()));
            // A narrower window places it again, inside itself.
            window.resize(windowWidth - 37, 700);
            TestSupport::drainEvents();
            EXPECT_EQ(toast->lines().join(QString()), messages[0]);
            EXPECT_TRUE(window.rect().contains(toast->geometry()));
        }
    }
}

} // namespace
