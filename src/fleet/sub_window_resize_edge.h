#pragma once

#include <QString>
#include <Qt>

#include <optional>

// The eight edges a frameless tool window can be resized from. The value's name travels on the
// wire ("topLeft").
enum class SubWindowResizeEdge { top, left, right, bottom, topLeft, bottomLeft, topRight, bottomRight };

namespace SubWindowResizeEdges {

QString name(SubWindowResizeEdge edge);
std::optional<SubWindowResizeEdge> fromName(const QString &name);

// Which sides of the window an edge moves.
bool movesTop(SubWindowResizeEdge edge);
bool movesBottom(SubWindowResizeEdge edge);
bool movesRight(SubWindowResizeEdge edge);
bool movesLeft(SubWindowResizeEdge edge);
// The window sides of an edge, as QWindow::startSystemResize takes them.
Qt::Edges qtEdges(SubWindowResizeEdge edge);

} // namespace SubWindowResizeEdges
