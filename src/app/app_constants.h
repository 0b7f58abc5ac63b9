#pragma once

#include "fleet/enum_window.h"

#include <QString>

// The start-up's own build settings.
class AppConstants {
public:
    // A developer setting: a window kind the program opens instead of its main window. The build
    // setting PIXVANE_DEBUG_WINDOW names it ("HOTKEY"); in builds other than release the variable
    // of the same name overrides it. Null: the main window.
    static const EnumWindow &debugWindowName();
    // The setting as written: it may also name a developer window that is no window kind
    // ("GALLERY").
    static QString debugWindowText();
};
