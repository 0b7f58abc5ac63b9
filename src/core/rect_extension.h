#pragma once

#include <QPointF>
#include <QRectF>

// Geometry on rectangles of logical pixels.
namespace RectExtension {

// Widens the left and top edges by a/2 and the right and bottom edges by b/2.
QRectF addDelta(const QRectF &rect, double a, double b);

// Scales width and height by `factor`, keeping the point `alignment` in place (x and y from -1,
// left or top, to 1, right or bottom; the centre by default).
QRectF scale(const QRectF &rect, double factor, QPointF alignment = {0, 0});

// True when each edge differs by at most 0.0001; a difference that is not a number is unequal.
bool isEqualApproximation(const QRectF &a, const QRectF &b);

} // namespace RectExtension
