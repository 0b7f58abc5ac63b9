#pragma once

#include "core/json.h"
#include "fleet/enum_window.h"

#include <QString>

#include <qcoro/qcorotask.h>

// Opens tool windows by kind.
class MultiWindowLauncher {
public:
    // The argument text a tool window is started with: {"windowName","args"}.
    static QString launchArgumentText(const EnumWindow &kind, const Json &args);

    // Opens the kind's window, or, when it is open, asks it to come forward ("sub_window_focus").
    // A failing create fails the launch; the window operations that follow are not waited for and
    // report their failures to the error handler.
    static QCoro::Task<> launchMultiWindow(EnumWindow kind, Json args = nullptr);
};
