/*
 * Translates resize edges to and from their wire names and splits them into the window sides they
 * move. One table serves both directions of the name lookup, and the side tests feed the
 * conversion to Qt's edge flags.
 */
#include "fleet/sub_window_resize_edge.h"

#include <array>
#include <utility>

namespace {

// A new enum value needs a row here and a larger array size; without a row, name() returns an
// empty string and fromName() cannot find it.
constexpr std::array<std::pair<SubWindowResizeEdge, const char *>, 8> names{{
    {SubWindowResizeEdge::top, "top"},
    {SubWindowResizeEdge::left, "left"},
    {SubWindowResizeEdge::right, "right"},
    {SubWindowResizeEdge::bottom, "bottom"},
    {SubWindowResizeEdge::topLeft, "topLeft"},
    {SubWindowResizeEdge::bottomLeft, "bottomLeft"},
    {SubWindowResizeEdge::topRight, "topRight"},
    {SubWindowResizeEdge::bottomRight, "bottomRight"},
}};

} // namespace

namespace SubWindowResizeEdges {

QString name(SubWindowResizeEdge edge)
{
    for (const auto &[value, text] : names) {
        if (value == edge)
            return QString::fromLatin1(text);
    }
    return {};
}

std::optional<SubWindowResizeEdge> fromName(const QString &name)
{
    // The comparison is exact and case-sensitive: "topLeft" is found, "topleft" gives nullopt.
    for (const auto &[value, text] : names) {
        if (name == QLatin1String(text))
            return value;
    }
    return std::nullopt;
}

bool movesTop(SubWindowResizeEdge edge)
{
    // A corner counts for both of its sides, so topRight is true here and in movesRight().
    return edge == SubWindowResizeEdge::top || edge == SubWindowResizeEdge::topLeft
        || edge == SubWindowResizeEdge::topRight;
}

bool movesBottom(SubWindowResizeEdge edge)
{
    return edge == SubWindowResizeEdge::bottom || edge == SubWindowResizeEdge::bottomLeft
        || edge == SubWindowResizeEdge::bottomRight;
}

bool movesRight(SubWindowResizeEdge edge)
{
    return edge == SubWindowResizeEdge::right || edge == SubWindowResizeEdge::topRight
        || edge == SubWindowResizeEdge::bottomRight;
}

bool movesLeft(SubWindowResizeEdge edge)
{
    return edge == SubWindowResizeEdge::left || edge == SubWindowResizeEdge::topLeft
        || edge == SubWindowResizeEdge::bottomLeft;
}

Qt::Edges qtEdges(SubWindowResizeEdge edge)
{
    // Starts with no edge and adds each side that moves: bottomLeft becomes BottomEdge | LeftEdge,
    // while top stays TopEdge alone.
    Qt::Edges edges;
    if (movesTop(edge))
        edges |= Qt::TopEdge;
    if (movesBottom(edge))
        edges |= Qt::BottomEdge;
    if (movesLeft(edge))
        edges |= Qt::LeftEdge;
    if (movesRight(edge))
        edges |= Qt::RightEdge;
    return edges;
}

} // namespace SubWindowResizeEdges
