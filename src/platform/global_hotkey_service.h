#pragma once

#include "core/swappable_service.h"

#include <qcoro/qcorotask.h>

// The operating system's global hot keys, as one window process holds them. The X11, Windows and
// macOS services plug in here (setInstance); until one is installed the null service answers.
class GlobalHotkeyService : public SwappableService<GlobalHotkeyService> {
public:
    virtual ~GlobalHotkeyService() = default;

    // Every hot key this process registered stops firing. A failure is thrown to the caller.
    virtual QCoro::Task<> unregisterAll() = 0;

private:
    friend class SwappableService<GlobalHotkeyService>;
    static GlobalHotkeyService &builtIn();
};
