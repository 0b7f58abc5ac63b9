/*
 * unregisterAll() completes only once the installed hot key service has finished its own.
 */
#include "platform/hot_key_tools.h"

#include "platform/global_hotkey_service.h"

QCoro::Task<> HotKeyTools::unregisterAll()
{
    co_await GlobalHotkeyService::instance().unregisterAll();
}

QCoro::Task<> HotKeyTools::registerHotkeys(bool)
{
    co_return;
}
