/*
 * Paints an antialiased rounded rectangle behind a row layout that callers fill through row().
 */
#include "account/field_box.h"

#include <QPainter>

FieldBox::FieldBox(QSize size, double radius, QColor fill, QWidget *parent)
    : QWidget(parent)
    , m_radius(radius)
    , m_fill(fill)
    , m_row(new QHBoxLayout(this))
{
    setFixedSize(size);
    // The right margin is half the left one: a radius of 10 gives 10 and 5.
    m_row->setContentsMargins(qRound(radius), 0, qRound(radius / 2), 0);
    m_row->setSpacing(0);
}

void FieldBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_fill);
    painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
}

#include "moc_field_box.cpp"
