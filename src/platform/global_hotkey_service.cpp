#include "platform/global_hotkey_service.h"

#include "platform/null_global_hotkey_service.h"

GlobalHotkeyService &GlobalHotkeyService::builtIn()
{
    static NullGlobalHotkeyService fallback;
    return fallback;
}
