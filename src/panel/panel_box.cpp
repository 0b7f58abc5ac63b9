// A box of the generation panel's colours, which its sections draw on.
#include "panel/panel_box.h"

#include "winkit/panel_look.h"

#include <QPainter>

// Both the fill and the radius are stored as given; the radius stays in design units and is scaled
// only when painting.
PanelBox::PanelBox(QColor fill, double radius, QWidget *parent)
    : QWidget(parent)
    , m_fill(fill)
    , m_radius(radius)
{
}

void PanelBox::setBorder(bool border)
{
    m_border = border;
    update();
}

void PanelBox::setFill(QColor fill)
{
    m_fill = fill;
    update();
}

void PanelBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A square box without an outline fills the widget's whole rectangle, with no antialiasing and
    // no inset, so its edges stay flush.
    if (m_radius == 0 && !m_border) {
        painter.fillRect(rect(), m_fill);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inward on each side centres the 1-wide outline on whole pixels and keeps it
    // inside the widget: 100 by 30 draws as 99 by 29.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(m_border ? QPen(PanelLook::divider, 1) : Qt::NoPen);
    painter.setBrush(m_fill);
    painter.drawRoundedRect(box, PanelLook::px(m_radius), PanelLook::px(m_radius));
}
