#pragma once

#include <optional>

// One tile of the history pager. Pages are counted from 0; the screen shows page + 1.
enum class PagerItemTypes { prev, next, number, ellipsisBefore, ellipsisAfter };

struct PagerIndicatorItem {
    PagerItemTypes type = PagerItemTypes::number;
    // None for a disabled arrow and for the ellipses.
    std::optional<int> page;
    bool selected = false;

    bool operator==(const PagerIndicatorItem &) const = default;
};
