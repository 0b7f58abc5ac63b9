/*
 * Paints a pill or plain rectangle in two layers, the fill first and the edge over it. Both take
 * their corners from radiusIn for the same box, the fill growing outwards from it and the edge
 * shrinking inwards.
 */
#include "ui/controls/pill_decoration.h"

#include "platform/screen_adapter2.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr double pillRadius = 50;

} // namespace

double PillDecoration::radiusIn(const QRectF &box) const
{
    if (rectangular)
        return 0;
    // Half the short side is the most a corner can take: a 120 x 30 box gets at most 15.
    return qMin(sd(pillRadius), qMin(box.width(), box.height()) / 2);
}

void PillDecoration::paint(QPainter &painter, const QRectF &box) const
{
    if (fill.isEmpty() && edgeColor.alpha() == 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = radiusIn(box);
    if (!fill.isEmpty()) {
        const QRectF area = box.adjusted(-spread, -spread, spread, spread);
        QBrush brush(fill.first());
        if (fill.size() > 1) {
            const QPointF end = direction == Direction::leftToRight ? QPointF(area.right(), area.top())
                                                                    : QPointF(area.left(), area.bottom());
            QLinearGradient gradient(area.topLeft(), end);
            // Spaces the colours evenly, three of them at 0, 0.5 and 1. The size check above keeps
            // the divisor from being zero.
            for (qsizetype i = 0; i < fill.size(); ++i)
                gradient.setColorAt(double(i) / double(fill.size() - 1), fill[i]);
            brush = QBrush(gradient);
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(brush);
        // The radius grows with the box to keep the ends round: height 30 and radius 15 with a
        // spread of 4 become 38 and 19.
        const double grownRadius = rectangular ? 0 : radius + spread;
        painter.drawRoundedRect(area, grownRadius, grownRadius);
    }
    if (edgeColor.alpha() > 0) {
        QPen pen(edgeColor);
        pen.setWidthF(edgeWidth);
        pen.setCosmetic(edgeWidth == 0);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The edge lies inside the box, as a border does.
        const double inset = edgeWidth / 2;
        // A pen straddles its line, so moving it in by half its width keeps the stroke inside the
        // box.
        const QRectF line = box.adjusted(inset, inset, -inset, -inset);
        const double lineRadius = qMax(0.0, radius - inset);
        painter.drawRoundedRect(line, lineRadius, lineRadius);
    }
    painter.restore();
}
