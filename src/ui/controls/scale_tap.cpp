/*
 * Turns a left press and release over a wrapped child into an action. Press, release and leave all
 * go through setPressed, which puts a ShrinkEffect on the child or takes it off. The release
 * decides whether it was a tap, then hands the action to ValidHit and emits tapped if that returns
 * true.
 */
#include "ui/controls/scale_tap.h"

#include "ui/controls/valid_hit.h"

#include <QGraphicsEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Draws the child shrunk around its centre and faded, without laying it out again: its text and
// pictures keep their size and only the drawing shrinks, as a pressed control does.
class ShrinkEffect : public QGraphicsEffect {
public:
    ShrinkEffect(double scale, double opacity, QObject *parent)
        : QGraphicsEffect(parent)
        , m_scale(scale)
        , m_opacity(opacity)
    {
    }

protected:
    void draw(QPainter *painter) override
    {
        QPoint offset;
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset);
        // Measured in logical units to match the offset: at a pixel ratio of 2, a pixmap 200
        // pixels wide counts as 100.
        const QSizeF size = pixmap.deviceIndependentSize();
        const QPointF centre = QPointF(offset) + QPointF(size.width() / 2, size.height() / 2);
        painter->save();
        painter->setOpacity(painter->opacity() * m_opacity);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->translate(centre);
        painter->scale(m_scale, m_scale);
        painter->translate(-centre);
        painter->drawPixmap(offset, pixmap);
        painter->restore();
    }

private:
    double m_scale;
    double m_opacity;
};

} // namespace

ScaleTap::ScaleTap(std::function<void()> action, QWidget *child, PressEffect effect, QWidget *parent)
    : QWidget(parent)
    , m_action(std::move(action))
    , m_child(child)
    , m_effect(effect)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (m_child) {
        layout->addWidget(m_child);
        // Presses reach the wrapper, not a button or label inside it.
        m_child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    setCursor(Qt::PointingHandCursor);
}

void ScaleTap::setPressed(bool pressed)
{
    if (m_pressed == pressed)
        return;
    m_pressed = pressed;
    if (!m_child)
        return;
    const bool visible = m_effect.scale < 1.0 || m_effect.opacity < 1.0;
    // The widget owns its effect and deletes the old one when another or null is set, so each
    // press needs a new object.
    m_child->setGraphicsEffect(pressed && visible ? new ShrinkEffect(m_effect.scale, m_effect.opacity, m_child) : nullptr);
}

void ScaleTap::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        setPressed(true);
    // Other buttons are accepted too, so their presses stop here instead of reaching the parent.
    event->accept();
}

void ScaleTap::mouseReleaseEvent(QMouseEvent *event)
{
    // Worked out before setPressed clears the flag it reads. A leave clears that flag as well, so
    // a release after it is no tap.
    const bool tap = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    setPressed(false);
    event->accept();
    if (tap && ValidHit::run(m_action))
        emit tapped();
}

void ScaleTap::leaveEvent(QEvent *event)
{
    setPressed(false);
    QWidget::leaveEvent(event);
}

#include "moc_scale_tap.cpp"
