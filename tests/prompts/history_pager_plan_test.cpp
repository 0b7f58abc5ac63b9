/*
 * Tests the pager's pure calculations: which tiles to draw, where an ellipsis input opens, and how
 * typed or stepped page numbers are bounded. shorthand() turns a tile list into one line, so that
 * a whole layout compares as a text. Tile pages count from 0, while the layout table counts from
 * 1.
 */
#include "prompts/history_pager_plan.h"

#include <gtest/gtest.h>

namespace {

// The tiles in the pager's own shorthand: [x] the current page, ‹ › the arrows, (‹) (›) disabled
// arrows, … an ellipsis; pages as shown (from 1).
QString shorthand(const QList<PagerIndicatorItem> &tiles)
{
    QStringList out;
    for (const PagerIndicatorItem &tile : tiles) {
        switch (tile.type) {
        case PagerItemTypes::prev:
            // An arrow without a target page is the disabled one; the check is for presence, so a
            // target of page 0 is still enabled.
            out.append(tile.page ? QStringLiteral("‹") : QStringLiteral("(‹)"));
            break;
        case PagerItemTypes::next:
            out.append(tile.page ? QStringLiteral("›") : QStringLiteral("(›)"));
            break;
        case PagerItemTypes::ellipsisBefore:
        case PagerItemTypes::ellipsisAfter:
            out.append(QStringLiteral("…"));
            break;
        case PagerItemTypes::number: {
            const QString shown = QString::number(tile.page.value() + 1);
            out.append(tile.selected ? QLatin1Char('[') + shown + QLatin1Char(']') : shown);
            break;
        }
        }
    }
    return out.join(QLatin1Char(' '));
}

TEST(HistoryPagerPlan, tilesForEachPageCountAndPage)
{
    struct Case {
        int pages;
        int shownPage;
        const char *tiles;
    };
    // Up to five pages are shown in full. From six on, an ellipsis hides pages at the front once
    // the current page is 5 or more, and at the back when at least four pages follow it: page 5 of
    // 9 has both, page 6 of 9 only the front one.
    const Case cases[] = {
        {1, 1, "(‹) [1] (›)"},
        {2, 1, "(‹) [1] 2 ›"},
        {2, 2, "‹ 1 [2] (›)"},
        {3, 2, "‹ 1 [2] 3 ›"},
        {4, 4, "‹ 1 2 3 [4] (›)"},
        {5, 1, "(‹) [1] 2 3 4 5 ›"},
        {5, 3, "‹ 1 2 [3] 4 5 ›"},
        {5, 5, "‹ 1 2 3 4 [5] (›)"},
        {6, 1, "(‹) [1] 2 3 4 … 6 ›"},
        {6, 2, "‹ 1 [2] 3 4 … 6 ›"},
        {6, 3, "‹ 1 2 [3] 4 5 6 ›"},
        {6, 4, "‹ 1 2 3 [4] 5 6 ›"},
        {6, 5, "‹ 1 … 3 4 [5] 6 ›"},
        {6, 6, "‹ 1 … 3 4 5 [6] (›)"},
        {9, 4, "‹ 1 2 3 [4] 5 … 9 ›"},
        {9, 5, "‹ 1 … 4 [5] 6 … 9 ›"},
        {9, 6, "‹ 1 … 5 [6] 7 8 9 ›"},
        {12, 1, "(‹) [1] 2 3 4 … 12 ›"},
        {12, 6, "‹ 1 … 5 [6] 7 … 12 ›"},
        {12, 8, "‹ 1 … 7 [8] 9 … 12 ›"},
        {12, 9, "‹ 1 … 8 [9] 10 11 12 ›"},
        {12, 12, "‹ 1 … 9 10 11 [12] (›)"},
        {20, 10, "‹ 1 … 9 [10] 11 … 20 ›"},
        {20, 17, "‹ 1 … 16 [17] 18 19 20 ›"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(shorthand(HistoryPagerPlan::generatePager(c.pages, c.shownPage - 1)), QString::fromUtf8(c.tiles))
            << c.pages << " pages, page " << c.shownPage;
    }
}

TEST(HistoryPagerPlan, ellipsisInputsOpenHalfwayToTheHiddenEnd)
{
    // 20 pages on page 10; 12 pages on page 6 (pages as shown).
    EXPECT_EQ(HistoryPagerPlan::beforeFill(9), 4);
    // The midpoint of 9 and 20 is 14.5 and that of 5 and 12 is 8.5, both rounded up; beforeFill()
    // halves 9 and 5 and rounds down.
    EXPECT_EQ(HistoryPagerPlan::afterFill(20, 9), 15);
    EXPECT_EQ(HistoryPagerPlan::beforeFill(5), 2);
    EXPECT_EQ(HistoryPagerPlan::afterFill(12, 5), 9);
}

TEST(HistoryPagerPlan, theInputKeepsTwoDigits_andLeavesForAPageWithinTheCount)
{
    struct Case {
        const char *typed;
        const char *kept;
        const char *remembered;  // with 8 pages, "5" remembered before
    };
    // Digits are kept up to the first other character, at most two: 123 becomes 12, a1 nothing.
    // What is kept is then clamped to 1..8, and an empty text leaves the earlier 5.
    const Case cases[] = {
        {"99", "99", "8"}, {"0", "0", "1"}, {"3", "3", "3"}, {"123", "12", "8"},
        {"a1", "", "5"},   {"1.", "1", "1"}, {"", "", "5"},
    };
    for (const Case &c : cases) {
        const QString kept = HistoryPagerPlan::acceptInput(QString::fromUtf8(c.typed));
        EXPECT_EQ(kept, QString::fromUtf8(c.kept)) << c.typed;
        EXPECT_EQ(HistoryPagerPlan::remembered(kept, 8, QStringLiteral("5")), QString::fromUtf8(c.remembered)) << c.typed;
    }
    EXPECT_EQ(HistoryPagerPlan::stepped(QStringLiteral("8"), 1, 8), "8");
    EXPECT_EQ(HistoryPagerPlan::stepped(QStringLiteral("7"), 1, 8), "8");
    EXPECT_EQ(HistoryPagerPlan::stepped(QStringLiteral("1"), -1, 8), "1");
    // One step down from 99 is 98 and not 8: stepping does not pull in a number already beyond the
    // count, while remembered() does.
    EXPECT_EQ(HistoryPagerPlan::stepped(QStringLiteral("99"), -1, 8), "98");
    EXPECT_EQ(HistoryPagerPlan::stepped(QString(), 1, 8), "");
}

} // namespace
