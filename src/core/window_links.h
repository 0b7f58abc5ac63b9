#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

// What page logic needs of its OS window. The multi-window library's controller implements it.
class IWindowHandle {
public:
    virtual ~IWindowHandle() = default;
    virtual int windowId() const = 0;
    virtual void focus() = 0;
    virtual void close() = 0;
    // Shows the user what is behind the window (Photoshop, after a result was placed there).
    virtual void minimize() = 0;
};

// What a tool window's page logic asks of the main window. The window channel implements it.
class IMainWindowLink {
public:
    virtual ~IMainWindowLink() = default;
    // The main window's answer to a close request: the window id as decimal text when it agrees.
    virtual QCoro::Task<QString> closeSubWindowWindowId(int windowId) = 0;
};
