/*
 * Draws a chevron scaled to the widget's width and runs a callback when the left button goes down
 * and comes up inside it. The press is kept in m_pressed until the release, which decides whether
 * it was a tap.
 */
#include "toolwin/arrow.h"

#include "ui/controls/valid_hit.h"
#include "winkit/panel_look.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

Arrow::Arrow(bool left, std::function<void()> onTap, QColor colour, QWidget *parent)
    : QWidget(parent)
    , m_left(left)
    , m_onTap(std::move(onTap))
    , m_colour(colour)
{
    setObjectName(left ? QStringLiteral("leftArrow") : QStringLiteral("rightArrow"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(PanelLook::px(designWidth));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setCursor(Qt::PointingHandCursor);
}

void Arrow::setColour(QColor colour)
{
    if (colour == m_colour)
        return;
    m_colour = colour;
    update();
}

QSize Arrow::sizeHint() const
{
    return {PanelLook::px(designWidth), PanelLook::px(designWidth)};
}

void Arrow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The chevron of a forward arrow, two thirds of the width tall, centred.
    const double w = width();
    const double half = w / 3;
    const QPointF centre = QRectF(rect()).center();
    // Half the chevron's width, negative to mirror it. At w = 30, half is 10 and tip is 5: the
    // forward shape runs from 5 left of the centre to 5 right of it, 20 tall.
    const double tip = m_left ? -half / 2 : half / 2;
    QPainterPath chevron;
    chevron.moveTo(centre.x() - tip, centre.y() - half);
    chevron.lineTo(centre.x() + tip, centre.y());
    chevron.lineTo(centre.x() - tip, centre.y() + half);
    // The stroke is a tenth of the width, but below w = 15 it stays at 1.5.
    painter.setPen(QPen(m_colour, std::max(1.5, w / 10), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(chevron);
}

void Arrow::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
}

void Arrow::mouseReleaseEvent(QMouseEvent *event)
{
    const bool pressed = m_pressed;
    m_pressed = false;
    // Sliding off the arrow before letting go cancels the tap.
    if (pressed && rect().contains(event->position().toPoint()) && m_onTap)
        ValidHit::run(m_onTap);
}

#include "moc_arrow.cpp"
