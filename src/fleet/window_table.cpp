/*
 * Pairs a window kind's design size with the page builder registered under its index.
 */
#include "fleet/window_table.h"

#include <QWidget>

#include <map>

namespace {

std::map<int, PageBuilder> &builders()
{
    static std::map<int, PageBuilder> table;
    return table;
}

QWidget *emptyView(std::shared_ptr<WindowController>, const RouteSettings &)
{
    return new QWidget;
}

} // namespace

WindowParams WindowTable::get(const EnumWindow &kind)
{
    auto it = builders().find(kind.index);
    // A missing entry, an empty function and the Null kind all lead to the empty view, so the
    // returned builder can be called without a check.
    const bool hasPage = it != builders().end() && it->second && !(kind == EnumWindow::Null);
    return WindowParams{kind.designSize(), hasPage ? it->second : PageBuilder(emptyView)};
}

void WindowTable::setPageBuilder(const EnumWindow &kind, PageBuilder builder)
{
    builders()[kind.index] = std::move(builder);
}
