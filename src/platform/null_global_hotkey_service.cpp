/*
 * Answers each hot-key request with unsupported; only registerHotKey logs, and m_told limits that
 * to the first call on each object.
 */
#include "platform/null_global_hotkey_service.h"

#include "core/log_x.h"

QCoro::Task<HotKeyHold> NullGlobalHotkeyService::registerHotKey(SystemHotKey)
{
    if (!m_told) {
        m_told = true;
        LogX::w(QStringLiteral("这个系统上没有全局快捷键：只有窗口内的快捷键有效"));
    }
    co_return HotKeyHold::unsupported;
}

QCoro::Task<HotKeyHold> NullGlobalHotkeyService::probe(SystemHotKey)
{
    co_return HotKeyHold::unsupported;
}

QCoro::Task<> NullGlobalHotkeyService::unregisterAll()
{
    co_return;
}

// The listener is dropped, since no hot key is ever held here.
void NullGlobalHotkeyService::setListener(Listener)
{
}
