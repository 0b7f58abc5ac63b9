/*
 * Paints an antialiased disc in the middle of a transparent widget that is just large enough for
 * it.
 */
#include "ui/controls/x_circle.h"

#include <QPainter>

#include <cmath>

X_Circle::X_Circle(const QColor &color, double diameter, QWidget *parent)
    : QWidget(parent)
    , m_color(color)
    , m_diameter(std::max(0.0, diameter))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
}

void X_Circle::setColor(const QColor &color)
{
    m_color = color;
    update();
}

QSize X_Circle::sizeHint() const
{
    // Rounding up keeps a fractional diameter from being cut off: 7.5 gives a side of 8, and
    // paintEvent centres the disc with 0.25 free on each side.
    const int side = static_cast<int>(std::ceil(m_diameter));
    return {side, side};
}

void X_Circle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    const QRectF box(0, 0, m_diameter, m_diameter);
    painter.drawEllipse(box.translated(QRectF(rect()).center() - box.center()));
}

#include "moc_x_circle.cpp"
