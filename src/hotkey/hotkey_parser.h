#pragma once

#include "hotkey/hot_key.h"
#include "hotkey/hotkey_item_entity.h"
#include "platform/os_family.h"

#include <QString>

#include <optional>

// Between the stored hot key records, the hot keys a recorder reports and the texts the hot key
// settings window shows.
class HotkeyParser {
public:
    // The key box of a row without a combination, and the recorder's before its first key.
    static constexpr const char16_t *emptyText = u"点击设置快捷键";
    static constexpr const char16_t *waitingText = u"请按下键盘进行设置";

    // `item` with the combination of `hotKey`, labelled on this system; id, name, switch and scope
    // stay the record's.
    static HotkeyItemEntity convertHotkeyItemEntity(const HotkeyItemEntity &item, const HotKey &hotKey,
                                                    OsFamily os = currentOsFamily());
    // `item` without a combination.
    static HotkeyItemEntity clearHotkeyItemEntity(const HotkeyItemEntity &item);

    // A row's text from its stored labels ("Ctrl+Alt+Z"), or emptyText without a combination.
    static QString hotkeyToText1(const HotkeyItemEntity &item);
    // The recorder's text: emptyText without a hot key, waitingText for one that has nothing yet.
    static QString hotkeyToText2(const std::optional<HotKey> &hotKey, OsFamily os = currentOsFamily());
};
