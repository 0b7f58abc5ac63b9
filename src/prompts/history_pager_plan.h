#pragma once

#include "prompts/pager_indicator_item.h"

#include <QList>
#include <QString>

// The arithmetic of the history pager, apart from its widgets: which tiles a page count and a
// current page give, and what the ellipsis input holds as the user types and steps.
class HistoryPagerPlan {
public:
    static constexpr int pageEach = 5;
    // Pages shown on either side of the current one in the middle of the row.
    static constexpr int sideDiff = 1;

    static int totalPages(int total);

    // The tiles for `totalPages` pages with `current` (from 0) selected: the arrows, a window of
    // at least four numbers around the current page, the first and the last page, and an
    // ellipsis wherever pages are left out between them.
    static QList<PagerIndicatorItem> generatePager(int totalPages, int current);

    // The page number (from 1) an ellipsis input opens with.
    static int beforeFill(int current);
    static int afterFill(int totalPages, int current);

    // What the input keeps of an edit: two characters at most, and of them only a leading number.
    static QString acceptInput(const QString &typed);
    // The page (from 1) to show when the input is left: the typed number brought into 1..P; an
    // empty input keeps `before`.
    static QString remembered(const QString &typed, int totalPages, const QString &before);
    // The input after the up (+1) or down (-1) arrow, kept within 1..P; an empty input stays.
    static QString stepped(const QString &input, int delta, int totalPages);
};
