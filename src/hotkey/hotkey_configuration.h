#pragma once

#include "hotkey/hotkey_list_entity.h"
#include "platform/os_family.h"

// The built-in hot key set: fourteen records, each with a new id and this system's labels. Only
// the first action is system-wide, and it is off; the last three come without a key.
class HotkeyConfiguration {
public:
    static HotkeyListEntity getDefault(OsFamily os = currentOsFamily());
};
