#pragma once

#include <qcoro/qcorotask.h>

// The window's global hot keys as the windows use them.
class HotKeyTools {
public:
    // Drops every global hot key this window registered, so that none of an earlier run stays
    // registered for it. Awaited by every window before its services are created.
    static QCoro::Task<> unregisterAll();
};
