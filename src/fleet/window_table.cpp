#include "fleet/window_table.h"

#include "core/constants.h"

#include <QWidget>

#include <map>

namespace {

std::map<int, PageBuilder> &builders()
{
    static std::map<int, PageBuilder> table;
    return table;
}

QSizeF designSizeOf(const EnumWindow &kind)
{
    const double f = Constants::subWindowFactor;
    if (kind == EnumWindow::AI_ENGINE_LIST || kind == EnumWindow::AI_SD_ADVANCE || kind == EnumWindow::PS_SETTING)
        return QSizeF(726 * f, 491 * f);
    if (kind == EnumWindow::ART_MERGE || kind == EnumWindow::PROMPT_WORD || kind == EnumWindow::CROP_IMG
        || kind == EnumWindow::TEST)
        return QSizeF(1271 * f, 900 * f);
    if (kind == EnumWindow::HOTKEY)
        return QSizeF(655, 590);
    return QSizeF(0, 0);
}

QWidget *emptyView(std::shared_ptr<WindowController>, const RouteSettings &)
{
    return new QWidget;
}

} // namespace

WindowParams WindowTable::get(const EnumWindow &kind)
{
    auto it = builders().find(kind.index);
    const bool hasPage = it != builders().end() && it->second && !(kind == EnumWindow::Null);
    return WindowParams{designSizeOf(kind), hasPage ? it->second : PageBuilder(emptyView)};
}

void WindowTable::setPageBuilder(const EnumWindow &kind, PageBuilder builder)
{
    builders()[kind.index] = std::move(builder);
}
