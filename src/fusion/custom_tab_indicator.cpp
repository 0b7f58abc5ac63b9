/*
 * Works out the selected tab's bar and paints it; paint takes its geometry from barFor, so a
 * caller asking for the rectangle gets the one that is drawn.
 */
#include "fusion/custom_tab_indicator.h"

#include "fusion/fusion_look.h"

#include <QPainter>
#include <QPainterPath>

CustomTabIndicator::CustomTabIndicator(double radius, QColor color, double height)
    : m_radius(radius)
    , m_color(color)
    , m_height(height)
{
}

QRectF CustomTabIndicator::barFor(const QRectF &tab) const
{
    const double width = tab.width() / 2;
    // For a tab 100 wide and 40 high at (0, 0) and a bar height of 4, the centre is (50, 38) and
    // the bar covers x 25 to 75 and y 36 to 40.
    const QPointF centre(tab.left() + tab.width() / 2, tab.top() + tab.height() - m_height / 2);
    return QRectF(centre.x() - width / 2, centre.y() - m_height / 2, width, m_height);
}

void CustomTabIndicator::paint(QPainter &painter, const QRectF &tab) const
{
    const QRectF bar = barFor(tab);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // A bar lower than twice the radius gets round ends, not a bulge.
    const double radius = std::min(m_radius, std::min(bar.width(), bar.height()) / 2);
    QPainterPath shape;
    shape.addRoundedRect(bar, radius, radius);
    painter.fillPath(shape, m_color);
    painter.fillPath(shape, FusionLook::accent(bar));
    painter.restore();
}
