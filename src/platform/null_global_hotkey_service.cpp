#include "platform/null_global_hotkey_service.h"

QCoro::Task<> NullGlobalHotkeyService::unregisterAll()
{
    co_return;
}
