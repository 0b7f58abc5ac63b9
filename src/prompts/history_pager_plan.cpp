/*
 * Computes the pager's tiles and the text of its ellipsis input as pure functions, without any
 * state. generatePager() counts pages from 0, while the input functions hand out and take numbers
 * from 1. It first collects a run of neighbouring numbers, then adds the first and last page with
 * ellipses where that run stops short of them.
 */
#include "prompts/history_pager_plan.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

// Rounds up: 11 entries at 5 each give (11 + 4) / 5 = 3 pages.
int HistoryPagerPlan::totalPages(int total)
{
    return total <= 0 ? 0 : (total + pageEach - 1) / pageEach;
}

QList<PagerIndicatorItem> HistoryPagerPlan::generatePager(int totalPages, int current)
{
    const int P = totalPages;
    const int C = current;
    QList<PagerIndicatorItem> tiles;
    tiles.append({PagerItemTypes::prev, C < 1 ? std::nullopt : std::optional<int>(C - 1), false});

    QList<int> numbers;
    bool reachStart = false;
    bool reachEnd = false;
    if (P > 0) {
        // With P = 10, C = 5 starts at 4 and collects 4, 5, 6. C = 3 would start at 2 and is
        // pulled to 0, C = 9 would start at 8 and is pulled back to 7.
        int start = std::max(C - sideDiff, 0);
        if (start <= 2)
            start = 0;
        if (start >= P - 3)
            start = std::max(P - 3, 0);
        reachEnd = start >= P - 3;
        int i = start;
        // The end is looked at anew each step: reaching the last three pages runs on to the last.
        while (i <= (reachEnd ? P - 1 : std::min(C + sideDiff, P - 1))) {
            if (i == 0)
                reachStart = true;
            if (i >= P - 3)
                reachEnd = true;
            numbers.append(i);
            ++i;
        }
        // Near either end the window widens to four numbers, so the row keeps its length.
        const int collected = int(numbers.size());
        if (collected < 4) {
            if (reachStart) {
                for (int n = 0; n < 4 - collected; ++n) {
                    if (i < P - 1) {
                        // Just the last page would remain, so the run is marked as reaching the
                        // end and the block below appends it in place of an ellipsis.
                        if (i == P - 2)
                            reachEnd = true;
                        numbers.append(i);
                        ++i;
                    }
                }
            }
            if (reachEnd) {
                for (int n = 0; n < 4 - collected; ++n) {
                    if (numbers.last() < P - 1)
                        numbers.append(numbers.last() + 1);
                }
                // `missing` is fixed before the loop, since prepending changes the size. For P =
                // 10, C = 9 the run 7, 8, 9 gains 6.
                for (int n = 0, missing = 4 - int(numbers.size()); n < missing; ++n) {
                    if (numbers.first() > 0)
                        numbers.prepend(numbers.first() - 1);
                }
            }
        }
    }

    if (!reachStart && C > 3 && !numbers.isEmpty()) {
        tiles.append({PagerItemTypes::number, 0, C == 0});
        if (numbers.first() != 1)
            tiles.append({PagerItemTypes::ellipsisBefore, std::nullopt, false});
    }
    for (int number : numbers)
        tiles.append({PagerItemTypes::number, number, number == C});
    if (!reachEnd && C <= P - 4) {
        tiles.append({PagerItemTypes::ellipsisAfter, std::nullopt, false});
        tiles.append({PagerItemTypes::number, P - 1, C == P - 1});
    }
    tiles.append({PagerItemTypes::next, C >= P - 1 ? std::nullopt : std::optional<int>(C + 1), false});
    return tiles;
}

int HistoryPagerPlan::beforeFill(int current)
{
    // For current = 6 this is floor(2.5) = 2.
    return int(std::floor((current - 1) / 2.0));
}

int HistoryPagerPlan::afterFill(int totalPages, int current)
{
    return (totalPages + current + 1) / 2;
}

QString HistoryPagerPlan::acceptInput(const QString &typed)
{
    static const QRegularExpression leadingNumber(QStringLiteral("^\\d+(?:\\.\\d+)?"));
    // Cut to two characters before matching: "123" becomes "12", "3a" becomes "3" and "a3" becomes
    // empty.
    const QRegularExpressionMatch match = leadingNumber.match(typed.left(2));
    return match.hasMatch() ? match.captured(0) : QString();
}

QString HistoryPagerPlan::remembered(const QString &typed, int totalPages, const QString &before)
{
    if (typed.isEmpty())
        return before;
    // Text that is no number converts to 0 and so ends up as "1".
    const int n = typed.toInt();
    if (n > totalPages)
        return QString::number(totalPages);
    if (n < 1)
        return QStringLiteral("1");
    return typed;
}

QString HistoryPagerPlan::stepped(const QString &input, int delta, int totalPages)
{
    bool ok = false;
    const int n = input.toInt(&ok);
    if (!ok)
        return input;
    // Just the sign of `delta` counts; the step is one page.
    return QString::number(delta > 0 ? std::min(n + 1, totalPages) : std::max(n - 1, 1));
}
