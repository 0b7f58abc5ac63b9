#pragma once

#include "hotkey/hot_key.h"
#include "hotkey/hotkey_item_entity.h"

#include <optional>

// The events of the hot key settings window's logic object.
struct HotkeySettingInitEvent {};
struct HotkeySettingRefreshEvent {};

// A tap on row `index`: it starts or ends the row's editing.
struct ClickHotkeyItemEvent {
    int index = -1;
};

// The pointer entered row `index`, or left the rows (-1).
struct HoverHotkeyItemEvent {
    int index = -1;
};

// The recorder of the edited row accepted a press: the new combination, or none to clear the row.
struct SetHotkeyEvent {
    std::optional<HotKey> hotKey;
    HotkeyItemEntity item;
    int index = -1;
};

// The switch of row `index` was tapped.
struct SwitchHotkeyEvent {
    int index = -1;
};

struct SaveHotkeyEvent {};
// The Cancel button, the title bar's close button and the close hot key.
struct CancelHotkeyEvent {};
struct RestoreHotkeyEvent {};
