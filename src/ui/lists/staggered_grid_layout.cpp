/*
 * Places tiles in columns with one routine, place(), which serves both measuring and positioning.
 * heightForWidth() runs it and keeps only the height; setGeometry() runs it on the real rectangle
 * and hands each tile its place, so the two agree for the same width. The order of m_tiles is the
 * placement order, and the layout owns the items in it until takeAt() gives one away.
 */
#include "ui/lists/staggered_grid_layout.h"

#include <algorithm>

namespace {

int tileHeight(const QLayoutItem *item, int width)
{
    // A hidden tile's item counts as empty and takes no height, so the tiles below close up.
    if (item->isEmpty())
        return 0;
    const int height = item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
    return std::clamp(height, item->minimumSize().height(), item->maximumSize().height());
}

} // namespace

// At least one column is kept, because place() divides by the count and dereferences the largest
// of the column ends.
StaggeredGridLayout::StaggeredGridLayout(int columns, QWidget *parent)
    : QLayout(parent)
    , m_columns(std::max(1, columns))
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

StaggeredGridLayout::~StaggeredGridLayout()
{
    // Deletes only the layout items; the widgets belong to their parent widget.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void StaggeredGridLayout::addTile(QWidget *tile, bool spansAllColumns)
{
    // A custom layout must reparent the widget itself; this gives it to the widget the layout
    // manages.
    addChildWidget(tile);
    m_tiles.append({new QWidgetItem(tile), spansAllColumns});
    invalidate();
}

void StaggeredGridLayout::addItem(QLayoutItem *item)
{
    m_tiles.append({item, false});
}

QLayoutItem *StaggeredGridLayout::itemAt(int index) const
{
    return index >= 0 && index < m_tiles.size() ? m_tiles.at(index).item : nullptr;
}

QLayoutItem *StaggeredGridLayout::takeAt(int index)
{
    // The null for a bad index is how callers, the destructor's loop among them, notice the end.
    if (index < 0 || index >= m_tiles.size())
        return nullptr;
    return m_tiles.takeAt(index).item;
}

int StaggeredGridLayout::count() const
{
    return int(m_tiles.size());
}

Qt::Orientations StaggeredGridLayout::expandingDirections() const
{
    return Qt::Horizontal;
}

bool StaggeredGridLayout::hasHeightForWidth() const
{
    return true;
}

int StaggeredGridLayout::heightForWidth(int width) const
{
    int height = 0;
    // The zero height does no harm, as place() reads only the position and width of the area.
    place(QRect(0, 0, width, 0), &height);
    return height;
}

QSize StaggeredGridLayout::sizeHint() const
{
    // The widest tile sets the column width; a header shares its width among the columns.
    int column = 0;
    for (const Tile &tile : m_tiles) {
        const int width = tile.item->sizeHint().width();
        // With 3 columns, a header 300 wide and an item 120 wide, the column is max(100, 120) =
        // 120 and the hint 360.
        column = std::max(column, tile.fullSpan ? width / m_columns : width);
    }
    const int width = column * m_columns;
    return {width, heightForWidth(width)};
}

QSize StaggeredGridLayout::minimumSize() const
{
    return {0, 0};
}

void StaggeredGridLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    int height = 0;
    const QList<QRect> places = place(rect, &height);
    for (qsizetype i = 0; i < m_tiles.size(); ++i)
        m_tiles.at(i).item->setGeometry(places.at(i));
}

QList<QRect> StaggeredGridLayout::place(const QRect &area, int *height) const
{
    // Column edges from the whole width, so that the columns together fill it exactly.
    QList<int> edges;
    // One edge more than there are columns: a width of 100 in 3 columns gives 0, 33, 66, 100, so
    // widths 33, 33 and 34.
    for (int c = 0; c <= m_columns; ++c)
        edges << area.left() + area.width() * c / m_columns;
    // The height used so far in each column, relative to the top of the area.
    QList<int> ends(m_columns, 0);
    QList<QRect> places;
    places.reserve(m_tiles.size());
    for (const Tile &tile : m_tiles) {
        if (tile.fullSpan) {
            const int top = *std::max_element(ends.begin(), ends.end());
            const int h = tileHeight(tile.item, area.width());
            places << QRect(area.left(), area.top() + top, area.width(), h);
            // Levels the columns, so no later tile can rise beside or above the header.
            ends.fill(top + h);
            continue;
        }
        // In two columns after a header of 50, items of 30, 20 and 40 go left, right, right: the
        // ends run 80/50, 80/70, 80/110, and the height is 110.
        const int column = int(std::min_element(ends.begin(), ends.end()) - ends.begin());
        const int width = edges.at(column + 1) - edges.at(column);
        const int h = tileHeight(tile.item, width);
        places << QRect(edges.at(column), area.top() + ends.at(column), width, h);
        ends[column] += h;
    }
    *height = *std::max_element(ends.begin(), ends.end());
    return places;
}
