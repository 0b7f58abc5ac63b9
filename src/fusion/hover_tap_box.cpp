// HoverTapBox: a box that reports the pointer's enter, leave and tap, and paints what it is told to.
#include "fusion/hover_tap_box.h"

#include <QMouseEvent>
#include <QPainter>

void HoverTapBox::enterEvent(QEnterEvent *)
{
    if (entered)
        entered();
}

void HoverTapBox::leaveEvent(QEvent *)
{
    if (left)
        left();
}

void HoverTapBox::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
}

void HoverTapBox::mouseReleaseEvent(QMouseEvent *event)
{
    const bool tap = m_pressed && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (tap && tapped)
        tapped();
}

void HoverTapBox::paintEvent(QPaintEvent *)
{
    if (!paint)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter);
}
