#include "platform/global_hotkey_service.h"

#include "platform/null_global_hotkey_service.h"

namespace {

GlobalHotkeyService *&installed()
{
    static GlobalHotkeyService *service = nullptr;
    return service;
}

} // namespace

GlobalHotkeyService &GlobalHotkeyService::instance()
{
    static NullGlobalHotkeyService fallback;
    return installed() ? *installed() : fallback;
}

void GlobalHotkeyService::setInstance(GlobalHotkeyService *service)
{
    installed() = service;
}
