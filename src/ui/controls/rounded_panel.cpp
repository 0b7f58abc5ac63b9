/*
 * Paints one antialiased rounded rectangle over the widget's whole area, leaving the corners
 * outside it unpainted.
 */
#include "ui/controls/rounded_panel.h"

#include <QPainter>

RoundedPanel::RoundedPanel(QColor colour, double radius, QWidget *parent)
    : QWidget(parent)
    , m_colour(colour)
    , m_radius(radius)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void RoundedPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_colour);
    painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
}
