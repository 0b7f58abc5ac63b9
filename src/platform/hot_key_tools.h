#pragma once

#include <qcoro/qcorotask.h>

// The window's global hot keys as the windows use them.
class HotKeyTools {
public:
    // Drops every global hot key this window registered, so that none of an earlier run stays
    // registered for it. Awaited by every window before its services are created.
    static QCoro::Task<> unregisterAll();
    // Registers the user's enabled hot keys for this window: once per window process, again when
    // `force`. Nothing is registered yet: the hot-key settings come with their own library.
    static QCoro::Task<> registerHotkeys(bool force = false);
};
