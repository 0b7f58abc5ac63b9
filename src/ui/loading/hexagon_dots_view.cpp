/*
 * Draws a ring of six dots whose brightness follows a head that circles them. An endless animation
 * moves the head from 0 to 6 and asks for a repaint at every step; the paint code derives each
 * dot's opacity and size from that value alone. Showing the widget starts the animation and hiding
 * it stops it.
 */
#include "ui/loading/hexagon_dots_view.h"

#include <QPainter>
#include <QVariantAnimation>
#include <QtMath>

#include <cmath>

HexagonDotsView::HexagonDotsView(QColor colour, double size, QWidget *parent)
    : QWidget(parent)
    , m_colour(colour)
    , m_size(size)
    , m_turn(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
    m_turn->setStartValue(0.0);
    // Six equals zero on the ring, so the jump back at the end of a loop is invisible.
    m_turn->setEndValue(6.0);
    m_turn->setDuration(cycleMs);
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

QSize HexagonDotsView::sizeHint() const
{
    const int side = static_cast<int>(std::ceil(m_size));
    return {side, side};
}

void HexagonDotsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Runs only while it can be seen: a hidden loading view costs no frames.
    m_turn->start();
}

void HexagonDotsView::hideEvent(QHideEvent *event)
{
    m_turn->stop();
    QWidget::hideEvent(event);
}

void HexagonDotsView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QPointF centre = QRectF(rect()).center();
    const double dot = m_size / 4.5;
    // Keeps full-sized dots inside the square: size 45 gives dot 10 and radius 17.5, and 17.5 + 5
    // is half of 45.
    const double radius = m_size / 2.0 - dot / 2.0;
    const double head = m_turn->currentValue().toDouble();
    for (int i = 0; i < 6; ++i) {
        // The dot the head passed last is brightest; the others fade behind it.
        const double behind = std::fmod(head - i + 6.0, 6.0);
        // With the head at 2.5, dot 2 is 0.5 behind (strength 0.92) and dot 3 is 5.5 behind
        // (0.08).
        const double strength = 1.0 - behind / 6.0;
        QColor colour = m_colour;
        colour.setAlphaF(m_colour.alphaF() * (0.25 + 0.75 * strength));
        painter.setBrush(colour);
        // The -90 puts dot 0 at the top.
        const double angle = qDegreesToRadians(60.0 * i - 90.0);
        const QPointF at = centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
        const double r = dot / 2.0 * (0.7 + 0.3 * strength);
        painter.drawEllipse(at, r, r);
    }
}

#include "moc_hexagon_dots_view.cpp"
