#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// The mark under the selected category tab: a bar half the tab's width, `height` high, on the
// tab's bottom edge and centred under its label, its corners rounded by `radius`, filled with
// the accent gradient. `color` is the paint's plain colour, which lies under the gradient.
class CustomTabIndicator {
public:
    CustomTabIndicator(double radius, QColor color, double height);

    double radius() const { return m_radius; }
    QColor color() const { return m_color; }
    double height() const { return m_height; }

    // The bar's rectangle for a tab at `tab` (logical pixels).
    QRectF barFor(const QRectF &tab) const;
    void paint(QPainter &painter, const QRectF &tab) const;

private:
    double m_radius;
    QColor m_color;
    double m_height;
};
