/*
 * Draws a pill-shaped switch from one animated number, m_position, while m_on holds the logical
 * state and changes at once. A tap and setOn both end in slideTo, which starts the slide; each
 * animation step stores the position and asks for a repaint. The owner's callback runs only for a
 * tap that ValidHit accepts.
 */
#include "ui/controls/toggle_switch.h"

#include "ui/controls/button_widgets.h"
#include "ui/controls/valid_hit.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

ToggleSwitch::ToggleSwitch(QSize size, bool on, std::function<void(bool)> onChanged, QWidget *parent)
    : QWidget(parent)
    , m_on(on)
    , m_position(on ? 1.0 : 0.0)
    , m_onChanged(std::move(onChanged))
    , m_slide(new QVariantAnimation(this))
{
    setFixedSize(size);
    setCursor(Qt::PointingHandCursor);
    m_slide->setDuration(slideMs);
    m_slide->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_position = value.toDouble();
        update();
    });
}

void ToggleSwitch::setOn(bool on)
{
    // m_on is already the target of a slide under way, so setting the same value again does not
    // restart it.
    if (on == m_on)
        return;
    slideTo(on);
}

// The slide starts where the knob is now, so a flip midway does not jump: turned off at 0.6, it
// runs from 0.6 back to 0, still over the full slideMs.
void ToggleSwitch::slideTo(bool on)
{
    m_on = on;
    m_slide->stop();
    m_slide->setStartValue(m_position);
    m_slide->setEndValue(on ? 1.0 : 0.0);
    m_slide->start();
}

void ToggleSwitch::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void ToggleSwitch::mouseReleaseEvent(QMouseEvent *event)
{
    // A tap needs a left press and a left release inside the widget; letting go outside it cancels
    // the tap.
    const bool tapped = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (!tapped)
        return;
    ValidHit::run([this] {
        slideTo(!m_on);
        // slideTo has already set m_on, so the owner gets the new value while the knob is still
        // moving.
        if (m_onChanged)
            m_onChanged(m_on);
    });
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = track.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xFF5A5A5A));
    painter.drawRoundedRect(track, radius, radius);
    if (m_position > 0) {
        // The accent fades in as the knob moves right.
        QLinearGradient accent(track.topLeft(), track.topRight());
        accent.setColorAt(0, ButtonWidgets::activeStart);
        accent.setColorAt(1, ButtonWidgets::activeEnd);
        painter.setOpacity(m_position);
        painter.setBrush(accent);
        painter.drawRoundedRect(track, radius, radius);
        painter.setOpacity(1);
    }
    const double inset = 2;
    const double knob = track.height() - 2 * inset;
    // In a widget of 44 by 24 the track is 43 by 23 and the knob 19, so left runs from 2.5 (off)
    // to 22.5 (on), with a gap of 2 at either end.
    const double left = track.left() + inset + m_position * (track.width() - knob - 2 * inset);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(left, track.top() + inset, knob, knob));
}

#include "moc_toggle_switch.cpp"
