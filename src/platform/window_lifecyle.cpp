/*
 * Watches a window as an event filter and sends bus events for what it sees. It hears nothing
 * until the caller installs it on the window.
 */
#include "platform/window_lifecyle.h"

#include "core/event_bus.h"
#include "core/global_events.h"

#include <QEvent>

WindowLifecyle::WindowLifecyle(QObject *parent, Watch watch)
    : QObject(parent)
    , m_watch(watch)
{
}

void WindowLifecyle::onWindowResized()
{
    sendEvent(WindowResizedEvent{});
}

void WindowLifecyle::onWindowFocus()
{
    sendEvent(OnFocusEvent{true});
}

void WindowLifecyle::onWindowBlur()
{
    sendEvent(OnFocusEvent{false});
}

bool WindowLifecyle::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
        // A focusOnly watcher skips resizes.
        if (m_watch == Watch::resizeAndFocus)
            onWindowResized();
        break;
    case QEvent::WindowActivate:
        onWindowFocus();
        break;
    case QEvent::WindowDeactivate:
        onWindowBlur();
        break;
    default:
        break;
    }
    // The event is only observed: the base filter returns false, so the window still gets it.
    return QObject::eventFilter(watched, event);
}

#include "moc_window_lifecyle.cpp"
