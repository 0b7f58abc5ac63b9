#pragma once

#include "fleet/enum_window.h"
#include "fleet/window_params.h"

// The window table: each kind's design size, and its page. The pages live in the window modules
// built after this one, so the program registers their builders at start; a kind without one
// shows an empty view.
class WindowTable {
public:
    static WindowParams get(const EnumWindow &kind);
    static void setPageBuilder(const EnumWindow &kind, PageBuilder builder);
};
