/*
 * Keeps one pressed mark between mouse press and release, from which painting takes the picture's
 * scale and opacity. Both handlers request a repaint after changing it.
 */
#include "ui/icon_tap.h"

#include "ui/tap_guard.h"

#include <QMouseEvent>
#include <QPainter>

IconTap::IconTap(const QPixmap &picture, QSize iconSize, std::function<void()> action, QWidget *parent)
    : QWidget(parent)
    , m_picture(picture)
    , m_iconSize(iconSize)
    , m_action(std::move(action))
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
}

QSize IconTap::sizeHint() const
{
    return m_iconSize;
}

void IconTap::paintEvent(QPaintEvent *)
{
    // Without a picture nothing is drawn, but the widget still takes taps.
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double scale = m_pressed ? pressedScale : 1.0;
    painter.setOpacity(m_pressed ? pressedOpacity : 1.0);
    const QSizeF size = QSizeF(m_iconSize) * scale;
    QRectF place(QPointF(0, 0), size);
    place.moveCenter(QRectF(rect()).center());
    painter.drawPixmap(place, m_picture, QRectF(m_picture.rect()));
}

void IconTap::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    event->accept();
    m_pressed = true;
    update();
}

void IconTap::mouseReleaseEvent(QMouseEvent *event)
{
    // A release counts only after a left press that this widget took.
    if (!m_pressed)
        return;
    m_pressed = false;
    update();
    // A release outside restores the look but runs nothing. The guard is asked last, so only a tap
    // that could act reaches it, and no member is used after the action.
    if (rect().contains(event->position().toPoint()) && m_action && TapGuard::accept(this))
        m_action();
}
