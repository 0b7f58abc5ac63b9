#pragma once

#include "platform/global_hotkey_service.h"

// The service of a system without global hot keys (Wayland, the offscreen platform): it takes
// every call, holds nothing and says so once in the log, so no window fails over its hot keys.
class NullGlobalHotkeyService : public GlobalHotkeyService {
public:
    QCoro::Task<HotKeyHold> registerHotKey(SystemHotKey hotKey) override;
    QCoro::Task<HotKeyHold> probe(SystemHotKey hotKey) override;
    QCoro::Task<> unregisterAll() override;
    void setListener(Listener listener) override;

private:
    bool m_told = false;
};
