/*
 * Tells a pan from a tap by watching the left button until the pointer has travelled far enough.
 * The child's events arrive through the event filter and the area's own through the mouse
 * handlers; both feed follow, which keeps the press position and the pan state. Its answer matters
 * only to the filter, where true keeps the event from the child.
 */
#include "ui/window/drag_to_move_area.h"

#include <QApplication>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWindow>

DragToMoveAreaNoDouble::DragToMoveAreaNoDouble(QWidget *child, QWidget *parent, std::function<void()> startMove)
    : QWidget(parent)
    , m_child(child)
    , m_startMove(std::move(startMove))
{
    setAccessibleName({});
    setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (m_child) {
        layout->addWidget(m_child);
        // The child's own presses count too: its transparent parts are part of the area.
        m_child->installEventFilter(this);
    }
    if (!m_startMove)
        m_startMove = [this] { startSystemMove(this); };
}

void DragToMoveAreaNoDouble::startSystemMove(QWidget *widget)
{
    // A widget has no window handle until its native window exists; the call then does nothing.
    QWidget *window = widget ? widget->window() : nullptr;
    if (window && window->windowHandle())
        window->windowHandle()->startSystemMove();
}

bool DragToMoveAreaNoDouble::follow(QEvent *event)
{
    // The child's filter sees every event it gets (paints, shows, ...): only a mouse event's type
    // makes it a QMouseEvent.
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_pressed = true;
            m_moving = false;
            m_pressAt = mouse->globalPosition().toPoint();
        }
        // The press goes on to the child, because it may still turn out to be a tap.
        return false;
    }
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // With a drag distance of 10, a move by (6, 3) measures 9 and waits, while (6, 4) starts
        // the pan. The m_moving test limits it to one start per press.
        if (m_pressed && !m_moving
            && (mouse->globalPosition().toPoint() - m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
            m_moving = true;
            m_startMove();
        }
        return m_moving;
    }
    case QEvent::MouseButtonRelease: {
        // Read before the reset: the release that ends a pan is withheld, so the child does not
        // take it for a click.
        const bool wasMoving = m_moving;
        m_pressed = false;
        m_moving = false;
        return wasMoving;
    }
    // Qt sends this in place of the second press, so m_pressed stays false and moving on from a
    // double click starts no pan.
    case QEvent::MouseButtonDblClick:
        return true;
    default:
        return false;
    }
}

bool DragToMoveAreaNoDouble::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_child && follow(event))
        return true;
    return QWidget::eventFilter(watched, event);
}

void DragToMoveAreaNoDouble::mousePressEvent(QMouseEvent *event)
{
    follow(event);
    event->accept();
}

void DragToMoveAreaNoDouble::mouseMoveEvent(QMouseEvent *event)
{
    follow(event);
    event->accept();
}

void DragToMoveAreaNoDouble::mouseReleaseEvent(QMouseEvent *event)
{
    follow(event);
    event->accept();
}

void DragToMoveAreaNoDouble::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

#include "moc_drag_to_move_area.cpp"
