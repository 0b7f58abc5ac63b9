#pragma once

#include "platform/system_info.h"

#include <qcoro/qcorotask.h>

#include <functional>

class QWidget;

// Gives the main window its size and style: the panel, or the floating ball (frameless).
class WindowAdapter {
public:
    // The main window's pin (false at start); every setSize applies it.
    static bool alwaysOnTop();
    static void setAlwaysOnTop(bool onTop);

    // Sizes `window` to width x height (minimum the same, maximum 1.2 times), applies the window
    // style, shows and focuses it, gives it exactly one WindowLifecyle, then runs `callback`.
    // Where `system` resizes windows by their own edges (PlatformManager::dragResizeEnabledOn) the
    // panel keeps the system frame and is not kept on top, the floating ball (`frameless`) is kept
    // on top; elsewhere the window is frameless and follows the pin.
    static QCoro::Task<> setSize(QWidget *window, double height, double width, std::function<void()> callback = {},
                                 bool frameless = false, SystemInfo system = SystemInfo::current());
};
