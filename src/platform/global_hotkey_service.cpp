#include "platform/global_hotkey_service.h"

#include "platform/null_global_hotkey_service.h"
#include "platform/x11_global_hotkey_service.h"

QString GlobalHotkeyService::holdName(HotKeyHold hold)
{
    switch (hold) {
    case HotKeyHold::held: return QStringLiteral("held");
    case HotKeyHold::taken: return QStringLiteral("taken");
    case HotKeyHold::unsupported: return QStringLiteral("unsupported");
    }
    return {};
}

std::optional<HotKeyHold> GlobalHotkeyService::holdNamed(const QString &name)
{
    for (const HotKeyHold hold : {HotKeyHold::held, HotKeyHold::taken, HotKeyHold::unsupported}) {
        if (holdName(hold) == name)
            return hold;
    }
    return std::nullopt;
}

GlobalHotkeyService &GlobalHotkeyService::builtIn()
{
    // Chosen when first asked for, once the application (and its display connection) exists: a
    // window on X11 grabs its keys there, any other (Wayland, offscreen) has none.
    if (X11GlobalHotkeyService::available()) {
        static X11GlobalHotkeyService x11;
        return x11;
    }
    static NullGlobalHotkeyService fallback;
    return fallback;
}
