/*
 * Grows, scales and compares rectangles by plain arithmetic on their edges, returning new values
 * and keeping no state.
 */
#include "core/rect_extension.h"

#include <cmath>

namespace RectExtension {

QRectF addDelta(const QRectF &rect, double a, double b)
{
    return QRectF(QPointF(rect.left() - a / 2, rect.top() - a / 2),
                  QPointF(rect.right() + b / 2, rect.bottom() + b / 2));
}

QRectF scale(const QRectF &rect, double factor, QPointF alignment)
{
    const double w = rect.width() * factor;
    const double h = rect.height() * factor;
    // Alignment -1, 0 and 1 become shares 0, 0.5 and 1 of the lost width: halving a width of 100
    // about the centre moves the left edge by 25.
    const double left = rect.left() + (rect.width() - w) * (alignment.x() / 2 + 0.5);
    const double top = rect.top() + (rect.height() - h) * (alignment.y() / 2 + 0.5);
    return QRectF(left, top, w, h);
}

bool isEqualApproximation(const QRectF &a, const QRectF &b)
{
    // A hair above 1e-4 so that edges differing by exactly 0.0001 compare equal despite the
    // binary representation of the difference.
    constexpr double tolerance = 0.0001 + 1e-12;
    auto close = [](double x, double y) {
        const double d = std::fabs(x - y);
        // Two equal infinite edges differ by NaN, so a rectangle with one is unequal even to
        // itself.
        return !std::isnan(d) && d <= tolerance;
    };
    return close(a.left(), b.left()) && close(a.top(), b.top()) && close(a.right(), b.right())
        && close(a.bottom(), b.bottom());
}

} // namespace RectExtension
