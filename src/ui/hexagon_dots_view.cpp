/*
 * Draws the ring from a single number, the phase, which a looping animation moves from 0 to 6 in
 * 900 ms; each change stores it and asks for a repaint. Painting derives a dot's place from its
 * index and its opacity from how far the phase has passed it.
 */
#include "ui/hexagon_dots_view.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>
#include <numbers>

namespace {

constexpr int dotCount = 6;
constexpr int cycleMs = 900;

} // namespace

HexagonDotsView::HexagonDotsView(const QColor &color, double size, QWidget *parent)
    : QWidget(parent)
    , m_color(color)
    , m_size(size)
    , m_animation(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
    m_animation->setStartValue(0.0);
    // Phase 6 paints the same as phase 0, so the endless loop has no visible jump.
    m_animation->setEndValue(static_cast<double>(dotCount));
    m_animation->setDuration(cycleMs);
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_phase = value.toDouble();
        update();
    });
}

QSize HexagonDotsView::sizeHint() const
{
    const int side = static_cast<int>(std::ceil(m_size));
    return {side, side};
}

void HexagonDotsView::showEvent(QShowEvent *event)
{
    // Runs only while on screen: a hidden list state costs no frames.
    m_animation->start();
    QWidget::showEvent(event);
}

void HexagonDotsView::hideEvent(QHideEvent *event)
{
    m_animation->stop();
    QWidget::hideEvent(event);
}

void HexagonDotsView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QPointF centre = QRectF(rect()).center();
    const double dot = m_size / 6.0;
    // Keeps the dots inside the widget: size 60 gives dots 10 wide on a radius of 25, reaching 30
    // from the centre.
    const double radius = m_size / 2.0 - dot / 2.0;
    for (int i = 0; i < dotCount; ++i) {
        // Dot 0 is at the top; since y grows downwards, the others follow clockwise.
        const double angle = -std::numbers::pi / 2 + i * 2 * std::numbers::pi / dotCount;
        // The lit dot is whole; the ones behind it fade out over the rest of the turn.
        const double behind = std::fmod(m_phase - i + dotCount, dotCount);
        QColor color = m_color;
        // At phase 2, dot 2 is 0 behind and opaque, dot 1 is 1 behind with 0.875, and dot 3 is 5
        // behind with 0.375.
        color.setAlphaF(static_cast<float>(1.0 - 0.75 * behind / dotCount));
        painter.setBrush(color);
        const QPointF at = centre + QPointF(std::cos(angle), std::sin(angle)) * radius;
        painter.drawEllipse(at, dot / 2, dot / 2);
    }
}
