#pragma once

#include <QSizeF>

#include <qcoro/qcorotask.h>

#include <functional>

// The main window as its root logic drives it: resized to the panel or to the floating ball, or
// closed. Tests replace it with a recording double.
class AppWindowManager {
public:
    virtual ~AppWindowManager() = default;

    // Resizes and restyles the window, then runs `callback` once the window is ready.
    virtual QCoro::Task<> setSize(double height, double width, std::function<void()> callback, bool frameless) = 0;
    // A design size in the units the window takes on this display.
    virtual QCoro::Task<QSizeF> scaledWindowSize(QSizeF designSize) = 0;
    virtual void close() = 0;
};
