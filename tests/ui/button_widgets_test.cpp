/*
 * Checks buttons, text styles and the picture checkbox in two ways: by rendering a widget to an
 * image and reading single pixels back, and by sending it mouse events. The rendering and style
 * tests open a ScaleScope before they build anything, since sizes and fonts are expected already
 * scaled. The tap tests run on a virtual clock, so the guard that holds back quick taps sees time
 * pass only when a test advances it. Expected geometry is computed from the unscaled design
 * numbers times the scale.
 */
#include "platform/font_families.h"
#include "support/virtual_timer_service.h"
#include "ui/controls/button_widgets.h"
#include "ui/controls/image_checkbox.h"
#include "ui/controls/pill_button.h"
#include "ui/controls/valid_hit.h"
#include "ui/text_styles.h"
#include "ui_test_support.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using UiTestSupport::near;
using UiTestSupport::render;
using UiTestSupport::ScaleScope;

namespace {

const QColor cyan = QColor::fromRgba(0xFF04F1F4);
const QColor blue = QColor::fromRgba(0xFF5A87FE);
const QColor grey = QColor::fromRgba(0xFF737373);

// The tap guard's state is static and outlives a test. It is reset before each test to drop what
// an earlier one left, and after it so that tests without this fixture do not start with taps held
// back.
struct TapFixture : testing::Test {
    VirtualTimerService clock;
    void SetUp() override
    {
        clock.install();
        ValidHit::resetForTests();
    }
    void TearDown() override { ValidHit::resetForTests(); }
};

// Whether any pixel of `image` in the columns [from, to) of row `y` is near `color`.
bool rowHas(const QImage &image, int y, int from, int to, QColor color, int tolerance = 40)
{
    // With `from` at or past `to` the loop does not run and the answer is false, so an
    // EXPECT_FALSE on an empty range passes without looking at a pixel.
    for (int x = from; x < to; ++x) {
        if (near(image.pixelColor(x, y), color, tolerance))
            return true;
    }
    return false;
}

} // namespace

// The parameter is the interface scale each test body opens its ScaleScope with.
class ButtonScaleTest : public testing::TestWithParam<double> {};

TEST_P(ButtonScaleTest, primaryActiveButtonRunsTheGradientFromCyanAtTheLeftToBlueAtTheRight)
{
    const double scale = GetParam();
    ScaleScope scope(scale);
    std::unique_ptr<PillButton> button(ButtonWidgets::primaryActiveButton({}, 50, {}, {}, 200));
    // At 1.25 the height is 62.5, which qRound takes up to 63; the width is exactly 250.
    ASSERT_EQ(button->size(), QSize(qRound(200 * scale), qRound(50 * scale)));
    const QImage image = render(button.get());
    const int middle = image.height() / 2;
    // Samples lie one pixel in from each end at half height, where a pill reaches its full width.
    // The gradient has already moved a little there, hence a tolerance of 8.
    EXPECT_TRUE(near(image.pixelColor(1, middle), cyan, 8)) << image.pixelColor(1, middle).name().toStdString();
    EXPECT_TRUE(near(image.pixelColor(image.width() - 2, middle), blue, 8))
        << image.pixelColor(image.width() - 2, middle).name().toStdString();
    // A pill: the corners of its box stay clear.
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(image.pixelColor(image.width() - 1, image.height() - 1).alpha(), 0);
}

TEST_P(ButtonScaleTest, commonButtonSetsItsFaceInsideARingBoxThreeLargerThanTheButton)
{
    const double scale = GetParam();
    ScaleScope scope(scale);
    std::unique_ptr<PillButton> button(
        ButtonWidgets::CommonButton({}, {grey}, {}, 44, {}, Font_Semibold_600(16), 120));
    // The widget's own size is whole pixels: at 1.25 it is 153.75 by 58.75, rounded to 154 by 59.
    // The face below stays fractional, 146.25 by 51.25, so it is compared with EXPECT_NEAR.
    EXPECT_EQ(button->size(), QSize(qRound((120 + 3) * scale), qRound((44 + 3) * scale)));
    const QRectF face = button->faceRect();
    EXPECT_NEAR(face.width(), (120 - 3) * scale, 0.01);
    EXPECT_NEAR(face.height(), (44 - 3) * scale, 0.01);
    EXPECT_NEAR(button->textRect().width(), (120 - 30) * scale, 0.01);

    const QImage image = render(button.get());
    const int middle = image.height() / 2;
    // One colour paints the face in that colour, reaching 1 past it; without border colours no
    // ring shows around it.
    EXPECT_TRUE(near(image.pixelColor(image.width() / 2, middle), grey, 2));
    // qCeil picks the first column wholly inside the face. As the paint reaches past the face's
    // edge, that column is not blended with the background and a tolerance of 2 holds.
    EXPECT_TRUE(near(image.pixelColor(qCeil(face.left()), middle), grey, 2));
    EXPECT_EQ(image.pixelColor(0, middle).alpha(), 0);
}

// The second scale makes sizes fractional, so rounding is exercised; at 1.0 every size here is
// already whole.
INSTANTIATE_TEST_SUITE_P(AtScale, ButtonScaleTest, testing::Values(1.0, 1.25));

TEST(ButtonWidgetsTest, primaryNegativeGreyButtonIsALightGreyGradientWithBoldDarkGreyTextOfTheDefaultFamily)
{
    ScaleScope scope(1.0);
    std::unique_ptr<PillButton> button(ButtonWidgets::primaryNegativeGreyButton({}, 50, {}, {}, 200));
    const QImage image = render(button.get());
    const int middle = image.height() / 2;
    EXPECT_TRUE(near(image.pixelColor(1, middle), QColor::fromRgba(0xFFFAFAFA), 8));
    EXPECT_TRUE(near(image.pixelColor(image.width() - 2, middle), QColor::fromRgba(0xFFC3C3C3), 8));
    const TextStyle &style = button->look().textStyle;
    EXPECT_EQ(style.color, QColor::fromRgba(0xFF696969));
    EXPECT_EQ(style.font.weight(), QFont::Bold);
    EXPECT_EQ(style.font.pixelSize(), 18);
    // This sets the button apart from the Font_ styles, which TextStylesTest expects to carry
    // FontFamilies::regular.
    EXPECT_NE(style.font.family(), QString::fromLatin1(FontFamilies::regular));
}

TEST(ButtonWidgetsTest, theFaceDecorationFollowsTheNumberOfColours)
{
    ScaleScope scope(1.0);
    struct Case {
        const char *name;
        QList<QColor> colors;
        QColor left;
        QColor right;
    };
    const Case cases[] = {
        {"none: a white pill", {}, Qt::white, Qt::white},
        {"one colour: that colour", {grey}, grey, grey},
        {"two colours: a gradient", {cyan, blue}, cyan, blue},
    };
    for (const Case &c : cases) {
        std::unique_ptr<PillButton> button(ButtonWidgets::CommonButton({}, c.colors, {}, 44, {}, Font_Semibold_600(16), 200));
        const QImage image = render(button.get());
        const QRectF face = button->faceRect();
        const int middle = image.height() / 2;
        // Both samples sit one column in from the edge. qFloor of the right edge is already the
        // first column outside, so it takes 2 off where the left adds 1: edges at 3 and 200 are
        // sampled at 4 and 198.
        EXPECT_TRUE(near(image.pixelColor(qCeil(face.left()) + 1, middle), c.left, 10)) << c.name;
        EXPECT_TRUE(near(image.pixelColor(qFloor(face.right()) - 2, middle), c.right, 10)) << c.name;
    }
}

TEST(ButtonWidgetsTest, borderColoursPaintARingFromTopToBottomAroundTheFace)
{
    ScaleScope scope(1.0);
    // The face colours come first and the ring colours second; the ring runs from its first colour
    // at the top to its last at the bottom.
    std::unique_ptr<PillButton> button(
        ButtonWidgets::CommonButton({}, {grey}, {Qt::red, Qt::blue}, 44, {}, Font_Semibold_600(16), 200));
    const QImage image = render(button.get());
    const int centre = image.width() / 2;
    // Between the ring's box and the face's grown edge: 1 unit of ring at top and bottom.
    EXPECT_TRUE(rowHas(image, 1, centre - 2, centre + 2, Qt::red, 80)) << image.pixelColor(centre, 1).name().toStdString();
    EXPECT_TRUE(rowHas(image, image.height() - 2, centre - 2, centre + 2, Qt::blue, 80))
        << image.pixelColor(centre, image.height() - 2).name().toStdString();
    // The ring's gradient must not show through the face, so the middle has to be the plain face
    // colour almost exactly.
    EXPECT_TRUE(near(image.pixelColor(centre, image.height() / 2), grey, 2));
}

TEST(ButtonWidgetsTest, aTextLongerThanItsBoxIsCutToOneLineInsideTheBox)
{
    ScaleScope scope(1.0);
    std::unique_ptr<PillButton> button(ButtonWidgets::CommonButton(
        QStringLiteral("a very long button text that cannot fit in its box at all"), {grey}, {}, 44, {},
        Font_Semibold_600(16), 120));
    const QImage image = render(button.get());
    const QRectF text = button->textRect();
    const QRectF face = button->faceRect();
    // Text pixels inside the text box, none between it and the face's edge.
    bool inside = false;
    for (int y = qCeil(face.top()); y < qFloor(face.bottom()); ++y) {
        // Glyph edges are blended with the face, so one near-white pixel in any row is enough to
        // prove that text was drawn.
        inside = inside || rowHas(image, y, qCeil(text.left()), qFloor(text.right()), Qt::white, 60);
        // A wider tolerance makes an EXPECT_FALSE stricter: at 100 even a faint glyph edge counts
        // as text. The face itself does not trip it, since its grey 0x73 is 140 away from white in
        // each channel.
        EXPECT_FALSE(rowHas(image, y, qCeil(face.left()) + 2, qFloor(text.left()) - 1, Qt::white, 100)) << y;
        EXPECT_FALSE(rowHas(image, y, qCeil(text.right()) + 1, qFloor(face.right()) - 2, Qt::white, 100)) << y;
    }
    EXPECT_TRUE(inside);
    // One line: the glyphs stay within a single line's height around the middle.
    const double line = QFontMetricsF(button->look().textStyle.font).height();
    const int middle = image.height() / 2;
    for (int y = qCeil(face.top()); y < qFloor(face.bottom()); ++y) {
        // A wrapped text would put glyphs farther from the middle than half a line; the extra 1
        // allows for rounding of the middle row.
        if (std::abs(y - middle) > line / 2 + 1) {
            EXPECT_FALSE(rowHas(image, y, qCeil(text.left()), qFloor(text.right()), Qt::white, 60)) << y;
        }
    }
}

TEST(TextStylesTest, theThreeStylesCarryTheProgramFamilyAndTheirOwnWeights)
{
    ScaleScope scope(1.25);
    struct Case {
        const char *name;
        TextStyle style;
        int weight;
    };
    // The number in a style's name is not its weight: Font_Semibold_600 is expected at 500 and
    // Font_Medium_500 at 700. Callers that pick a style by name rely on these values.
    const Case cases[] = {
        {"Font_Regular_400", Font_Regular_400(Qt::white, 16), 400},
        {"Font_Semibold_600", Font_Semibold_600(16), 500},
        {"Font_Medium_500", Font_Medium_500(Qt::white, 16), 700},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.style.font.family(), QString::fromLatin1(FontFamilies::regular)) << c.name;
        EXPECT_EQ(c.style.font.weight(), c.weight) << c.name;
        // 16 units at scale 1.25 are 20 pixels.
        EXPECT_EQ(c.style.font.pixelSize(), 20) << c.name;
    }
    SemiboldArgs args;
    args.fontSize = 20;
    args.color = Qt::red;
    args.decoration = TextDecoration::underline;
    args.height = 1.5;
    const TextStyle named = Font_Semibold_600(args);
    EXPECT_EQ(named.color, QColor(Qt::red));
    EXPECT_TRUE(named.font.underline());
    // `height` is a factor on the scaled font size, not a length: 20 * 1.25 = 25 pixels, times 1.5
    // gives 37.5.
    EXPECT_DOUBLE_EQ(named.lineHeight(), 1.5 * 25);
}

using PillTapTest = TapFixture;

TEST_F(PillTapTest, aPressRunsTheActionOnceAndTheWindowGuardDropsPressesWithin200Ms)
{
    int taps = 0;
    std::unique_ptr<PillButton> button(ButtonWidgets::primaryActiveButton({}, 40, {}, [&] { ++taps; }, 120));
    int otherTaps = 0;
    std::unique_ptr<PillButton> other(ButtonWidgets::primaryNegativeGreyButton({}, 40, {}, [&] { ++otherTaps; }, 120));
    // Press and release are sent apart so that the pressed state between them can be seen.
    QTest::mousePress(button.get(), Qt::LeftButton);
    EXPECT_TRUE(button->isPressed());
    QTest::mouseRelease(button.get(), Qt::LeftButton);
    EXPECT_EQ(taps, 1);
    // The guard is the window's: another button is held back as well, up to and including the
    // 200th millisecond.
    clock.advance(ValidHit::guardMs);
    QTest::mouseClick(other.get(), Qt::LeftButton);
    QTest::mouseClick(button.get(), Qt::LeftButton);
    // The sum stays at 1 only if neither of the two clicks ran its action.
    EXPECT_EQ(taps + otherTaps, 1);
    // One millisecond past the guard a tap counts again. It also shows that the two dropped clicks
    // did not start a new guard period, which would hold this one back too.
    clock.advance(1);
    QTest::mouseClick(other.get(), Qt::LeftButton);
    EXPECT_EQ(otherTaps, 1);
}

using ImageCheckboxTest = TapFixture;

TEST_F(ImageCheckboxTest, aTapFlipsTheShownPictureThenReportsTheNewValue)
{
    auto *on = new QLabel(QStringLiteral("on"));
    auto *off = new QLabel(QStringLiteral("off"));
    std::vector<bool> reported;
    std::vector<bool> shownWhenReported;
    // The callback needs the checkbox it is handed to, so it reads this pointer, filled in after
    // construction. It must not run before then, as the pointer is still null.
    ImageCheckbox *box = nullptr;
    std::unique_ptr<ImageCheckbox> owner(new ImageCheckbox(on, off, false, [&](bool value) {
        reported.push_back(value);
        // Records the state at the moment of the report: true only if the picture was switched
        // before the callback ran.
        shownWhenReported.push_back(box->shownValue() && on->isVisibleTo(box));
    }));
    box = owner.get();
    // isVisible() is true only when the parents are shown too, so the box has to be shown before
    // the labels are checked.
    box->show();
    EXPECT_FALSE(box->shownValue());
    EXPECT_TRUE(off->isVisible());

    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_EQ(reported, std::vector<bool>{true});
    EXPECT_EQ(shownWhenReported, std::vector<bool>{true});
    EXPECT_TRUE(on->isVisible());
    EXPECT_FALSE(off->isVisible());

    clock.advance(ValidHit::guardMs + 1);
    QTest::mouseClick(box, Qt::LeftButton);
    // The extra parentheses keep the macro from splitting its argument at the comma inside the
    // braces.
    EXPECT_EQ(reported, (std::vector<bool>{true, false}));
}

TEST_F(ImageCheckboxTest, theOwnersValueWinsAgainWhenItRebuildsWithTheSameValueAfterATap)
{
    auto *on = new QLabel(QStringLiteral("on"));
    auto *off = new QLabel(QStringLiteral("off"));
    ImageCheckbox box(on, off, true, {});
    box.show();
    QTest::mouseClick(&box, Qt::LeftButton);
    EXPECT_FALSE(box.shownValue());
    // The owner passes the same value as at construction while the box shows the opposite.
    // Comparing only with the owner's last value would skip this as no change and leave the tapped
    // state standing.
    box.setValue(true);
    EXPECT_TRUE(box.shownValue());
    EXPECT_TRUE(on->isVisible());
}
