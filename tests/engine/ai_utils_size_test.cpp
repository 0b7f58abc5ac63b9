/*
 * Checks how a picture's size becomes a generation size and how a text is tested for Chinese
 * characters. Each test runs a table of inputs through one AIUtils function, with values on both
 * sides of its limits.
 */
#include "engine/ai_utils.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(AdapterAISizeOtherTest, theLongSideBecomes512Or1024AndTheShortOneARoundedUpMultipleOf8)
{
    struct Case {
        QSizeF size;
        QSizeF expected;
    };
    // The longer side picks the target: up to 512 it becomes 512, above that 1024, as 513x513
    // shows. For 800x1200 the scale is 1024 / 1200, so 800 becomes about 682.7 and rounds up to
    // 688.
    const std::vector<Case> cases{
        {{1920, 1080}, {1024, 576}}, {{1080, 1920}, {576, 1024}}, {{800, 1200}, {688, 1024}},
        {{300, 200}, {512, 344}},    {{640, 480}, {1024, 768}},   {{513, 513}, {1024, 1024}},
        {{100, 100}, {512, 512}},    {{512, 512}, {512, 512}},    {{512, 100}, {512, 104}},
        {{8192, 8192}, {1024, 1024}}, {{1, 1}, {512, 512}},       {{8192, 1}, {1024, 8}},
        // 512 / 364 * 273 is a little above 384 in doubles, so it rounds up to the next multiple.
        {{364, 273}, {512, 392}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(c.size.width()).arg(c.size.height()).toStdString());
        const auto size = AIUtils::adapterAISizeOther(c.size);
        ASSERT_TRUE(size);
        EXPECT_EQ(size->width(), c.expected.width());
        EXPECT_EQ(size->height(), c.expected.height());
    }
}

TEST(AdapterAISizeOtherTest, aSizeWithoutAPositiveFiniteSideHasNoGenerationSize)
{
    // NaN compares false with every number, so a check for `side <= 0` alone would let it through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const QSizeF size : {QSizeF(0, 0), QSizeF(512, 0), QSizeF(-512, 300), QSizeF(nan, 300), QSizeF(inf, 300)})
        EXPECT_FALSE(AIUtils::adapterAISizeOther(size)) << size.width() << "x" << size.height();
}

TEST(ContainsChineseTest, onlyUnifiedIdeographsCount)
{
    struct Case {
        QString text;
        bool expected;
    };
    // The range has both its ends in it, U+4E00 and U+9FFF; the code points just outside, U+4DFF
    // and U+A000, pin the limits.
    const std::vector<Case> cases{
        {QStringLiteral("a cat"), false},
        {QStringLiteral("a cat，sitting"), false},          // full-width comma
        {QStringLiteral("a 猫"), true},
        {QString(QChar(0x4E00)), true},
        {QString(QChar(0x9FFF)), true},
        {QString(QChar(0x4DFF)), false},
        {QString(QChar(0xA000)), false},
        {QString::fromUcs4(U"\U00020000"), false},  // extension B, two surrogate units
        {QString(), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AIUtils::containsChinese(c.text), c.expected) << c.text.toStdString();
}

} // namespace
