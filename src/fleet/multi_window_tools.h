#pragma once

#include "core/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

// Shorthands of the windows for their calls.
class MultiWindowTools {
public:
    // Calls `method` in the main window without waiting; a failure (the main window is gone)
    // reaches the error handler only.
    static void sendEventToMain(const QString &method, Json args = nullptr);

    // Calls `method` in window `windowId` without waiting; a window that is not open does not get
    // the call, which is logged and is no failure of this window.
    static void callWindow(int windowId, const QString &method, Json args = nullptr);

    // The handler every window installs: each call from another window becomes an
    // OnMultiWindowEvent on this window's bus, and the call answers null; a method given an
    // answer below is answered with its value instead, and stays off the bus.
    static void installBusHandler();

    // A question other windows ask this one (the calling window awaits the value).
    using Answer = std::function<QCoro::Task<Json>(Json arguments)>;
    static void answer(const QString &method, Answer answer);
};
