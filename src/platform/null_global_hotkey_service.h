#pragma once

#include "platform/global_hotkey_service.h"

// The service of a system without global hot keys: it holds none, so there is nothing to drop.
class NullGlobalHotkeyService : public GlobalHotkeyService {
public:
    QCoro::Task<> unregisterAll() override;
};
