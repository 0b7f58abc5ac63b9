#pragma once

#include <QColor>
#include <QList>
#include <QRectF>

class QPainter;

// The paint of a button's face or ring: a pill (corner radius sd(50), at most half the short side)
// filled with one colour or a gradient, grown on every side by a shadow of the fill's colour, with
// an edge drawn inside it. Lengths are logical pixels.
struct PillDecoration {
    enum class Direction { leftToRight, topToBottom };

    // Empty: nothing is painted.
    QList<QColor> fill;
    Direction direction = Direction::leftToRight;
    // The shadow's spread: the fill reaches this far outside the box.
    double spread = 0;
    QColor edgeColor = Qt::transparent;
    // 0 is a hairline (one device pixel) when the edge has a colour.
    double edgeWidth = 0;
    // A plain rectangle instead of a pill.
    bool rectangular = false;

    void paint(QPainter &painter, const QRectF &box) const;
    // The corner radius of the pill in `box`.
    double radiusIn(const QRectF &box) const;
};
