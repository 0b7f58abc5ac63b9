/*
 * Moves combinations between records, hot keys and display text. A recorded hot key becomes a
 * record through convertHotkeyItemEntity(), while the two text functions serve stored rows and the
 * recorder: the first joins stored labels, the second computes them for the given system.
 */
#include "hotkey/hotkey_parser.h"

#include "platform/key_code_parser.h"
#include "platform/key_modifier_parser.h"

#include <QStringList>

HotkeyItemEntity HotkeyParser::convertHotkeyItemEntity(const HotkeyItemEntity &item, const HotKey &hotKey, OsFamily os)
{
    // Starting from the cleared copy keeps the old key and modifiers from mixing with the new
    // ones, as the loop below appends.
    HotkeyItemEntity converted = clearHotkeyItemEntity(item);
    if (hotKey.keyCode) {
        converted.keycode = KeyCodes::name(*hotKey.keyCode);
        converted.keycodeLabel = KeyCodeParser::keyLabel(*hotKey.keyCode, os);
    }
    // Name and label are added in the same pass, which keeps both lists equally long and in the
    // same order.
    for (const KeyModifier modifier : hotKey.modifierList()) {
        converted.modifiers << KeyModifiers::name(modifier);
        converted.modifiersLabel << KeyModifierParser::keyLabel(modifier, os);
    }
    return converted;
}

HotkeyItemEntity HotkeyParser::clearHotkeyItemEntity(const HotkeyItemEntity &item)
{
    HotkeyItemEntity cleared;
    cleared.id = item.id;
    cleared.name = item.name;
    cleared.enable = item.enable;
    cleared.inApp = item.inApp;
    return cleared;
}

QString HotkeyParser::hotkeyToText1(const HotkeyItemEntity &item)
{
    if (item.keycodeLabel.isEmpty() && item.modifiers.isEmpty())
        return QString::fromUtf16(emptyText);
    if (item.modifiersLabel.isEmpty())
        return item.keycodeLabel;
    return (item.modifiersLabel + QStringList{item.keycodeLabel}).join(QLatin1Char('+'));
}

QString HotkeyParser::hotkeyToText2(const std::optional<HotKey> &hotKey, OsFamily os)
{
    // No hot key at all means a cleared row; a hot key with neither modifiers nor key reaches the
    // last line and shows the waiting text instead.
    if (!hotKey)
        return QString::fromUtf16(emptyText);
    const QList<KeyModifier> modifiers = hotKey->modifierList();
    if (!modifiers.isEmpty()) {
        QStringList labels;
        for (const KeyModifier modifier : modifiers)
            labels << KeyModifierParser::keyLabel(modifier, os);
        if (hotKey->keyCode)
            labels << KeyCodeParser::keyLabel(*hotKey->keyCode, os);
        return labels.join(QLatin1Char('+'));
    }
    if (hotKey->keyCode)
        return KeyCodeParser::keyLabel(*hotKey->keyCode, os);
    return QString::fromUtf16(waitingText);
}
