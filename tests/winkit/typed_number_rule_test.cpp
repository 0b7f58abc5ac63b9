/*
 * Feeds typed texts to TypedNumberRule::read() and checks the number it gives, held to the rule's
 * bounds, and the toast naming the range when the number had to be moved. A text that can't be
 * read as a number gives no reading at all, which is different from a reading with an empty toast.
 */
#include "winkit/typed_number_rule.h"

#include <gtest/gtest.h>

// The fields' own rules, as the windows make them: the steps of the Stable Diffusion settings
// (whole, a cleared box counts as 0), the picture difference (hundredths), the art fusion style
// strength (tenths, an emptied field counts as 0.1) and its detail strength (whole, the same 0.1).
TEST(TypedNumberRuleTest, aTypedTextIsReadHeldToItsBoundsAndToldTheRangeInTheFieldsOwnWriting)
{
    // The arguments are the lower bound, the upper bound, the step and the number an empty or
    // blank field stands for. That number is held to the bounds too: here 0 becomes 1 with a
    // toast, while the style's 0.1 is already in range and stays silent.
    const TypedNumberRule steps(1, 150, 1, 0.0);
    const TypedNumberRule difference(0.01, 1.0, 0.01, 0.0);
    const TypedNumberRule style(0.1, 2, 0.1, 0.1);
    const TypedNumberRule detail(1, 255, 1, 0.1);
    // With nullopt an emptied field gives no reading, so nothing is corrected while the user is
    // still typing; a number above the range is still held to 2.0.
    const TypedNumberRule styleWhileTyping(0.1, 2, 0.1, std::nullopt);
    const QString stepsRange = QStringLiteral("请输入1~150范围的数");
    // The bound 2 is written "2.0" because this field counts in tenths; whole-number fields show
    // no decimals.
    const QString styleRange = QStringLiteral("请输入0.1~2.0范围的数");
    const QString detailRange = QStringLiteral("请输入1~255范围的数");
    const struct {
        const char *name;
        const TypedNumberRule &rule;
        QString text;
        // Empty means read() must return nothing, as for "1.2.3", "nan" or "1e999", which is too
        // large for a double. The step does not round: 17.9 stays 17.9 under a step of 1.
        std::optional<double> value;
        QString toast;
    } cases[] = {
        {"steps within", steps, "42", 42, {}},
        {"steps with leading zeros", steps, "007", 7, {}},
        {"steps above", steps, "200", 150, stepsRange},
        {"steps cleared", steps, "", 1, stepsRange},
        {"steps blanks", steps, "   ", 1, stepsRange},
        {"difference zero", difference, "0", 0.01, QStringLiteral("请输入0.01~1.0范围的数")},
        {"difference without its zero", difference, ".999", 0.999, {}},
        {"difference with a trailing point", difference, "1.", 1.0, {}},
        {"difference a lone point", difference, ".", std::nullopt, {}},
        {"style emptied", style, "", 0.1, {}},
        {"style blanks", style, " \t ", 0.1, {}},
        {"style zero", style, "0", 0.1, styleRange},
        {"style above", style, "2.5", 2.0, styleRange},
        {"style two points", style, "1.2.3", std::nullopt, {}},
        {"detail emptied", detail, "", 1, detailRange},
        {"detail blanks", detail, "  ", 1, detailRange},
        {"detail negative", detail, "-5", 1, detailRange},
        {"detail fraction kept for the window to cut", detail, "17.9", 17.9, {}},
        {"detail too large to read", detail, "1e999", std::nullopt, {}},
        {"detail nan", detail, "nan", std::nullopt, {}},
        {"emptied while typing", styleWhileTyping, "", std::nullopt, {}},
        {"above while typing", styleWhileTyping, "3", 2.0, styleRange},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<TypedNumberRule::Reading> reading = c.rule.read(c.text);
        // Must stop the test on a mismatch, since the lines below dereference both optionals.
        ASSERT_EQ(reading.has_value(), c.value.has_value());
        if (!reading)
            continue;
        EXPECT_EQ(reading->value, *c.value);
        EXPECT_EQ(reading->toast, c.toast);
    }
}
