#pragma once

#include <qcoro/qcorotask.h>

// The operating system's global hot keys, as one window process holds them. The X11, Windows and
// macOS services plug in here; until one is installed the null service answers.
class GlobalHotkeyService {
public:
    virtual ~GlobalHotkeyService() = default;

    static GlobalHotkeyService &instance();
    // Installs the process's service (not owned); nullptr restores the null service.
    static void setInstance(GlobalHotkeyService *service);

    // Every hot key this process registered stops firing. A failure is thrown to the caller.
    virtual QCoro::Task<> unregisterAll() = 0;
};
