/*
 * Reports mouse presses outside one widget through an event filter on the whole application,
 * installed only while active.
 */
#include "prompts/outside_press_watcher.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

OutsidePressWatcher::OutsidePressWatcher(QWidget *inside, std::function<void()> pressedOutside)
    : QObject(inside)
    , m_inside(inside)
    , m_pressedOutside(std::move(pressedOutside))
{
}

OutsidePressWatcher::~OutsidePressWatcher()
{
    setActive(false);
}

void OutsidePressWatcher::setActive(bool active)
{
    if (active == m_active || !qApp)
        return;
    m_active = active;
    if (active)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool OutsidePressWatcher::eventFilter(QObject *watched, QEvent *event)
{
    // A press is also delivered to non-widget objects such as the QWindow; skipping those leaves
    // only widgets to compare with m_inside.
    if (event->type() == QEvent::MouseButtonPress && m_inside && watched->isWidgetType()) {
        auto *target = static_cast<QWidget *>(watched);
        if (target != m_inside && !m_inside->isAncestorOf(target) && m_pressedOutside)
            m_pressedOutside();
    }
    // The press is only observed, so its target still gets it.
    return false;
}

#include "moc_outside_press_watcher.cpp"
