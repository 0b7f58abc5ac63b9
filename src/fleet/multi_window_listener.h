/*
 * Gives a window's observers one empty virtual hook per kind of event, plus a general one that
 * takes the event's name as text, so a subclass overrides just those it needs and can be deleted
 * through this base.
 */
#pragma once

#include <QString>

// A listener of its own window's events. Every callback does nothing unless overridden.
class MultiWindowListener {
public:
    virtual ~MultiWindowListener() = default;

    virtual void onWindowEvent(const QString &eventName) {}
    virtual void onWindowClose() {}
    virtual void onWindowFocus() {}
    virtual void onWindowBlur() {}
    virtual void onWindowMaximize() {}
    virtual void onWindowUnmaximize() {}
    virtual void onWindowMinimize() {}
    virtual void onWindowRestore() {}
    virtual void onWindowResize() {}
    virtual void onWindowResized() {}
    virtual void onWindowMove() {}
    virtual void onWindowMoved() {}
    virtual void onWindowEnterFullScreen() {}
    virtual void onWindowLeaveFullScreen() {}
};
