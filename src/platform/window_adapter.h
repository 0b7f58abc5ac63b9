#pragma once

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
    // style (frameless where the system does not resize windows by their edges, see
    // PlatformManager::dragResizeEnabledOn), shows and focuses it, gives it exactly one WindowLifecyle, then runs `callback`.
    static QCoro::Task<> setSize(QWidget *window, double height, double width, std::function<void()> callback = {},
                                 bool frameless = false);
};
