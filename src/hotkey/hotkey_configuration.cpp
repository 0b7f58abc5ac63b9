/*
 * Builds the starting set of hot keys from literal values. Action names come from
 * HotKeyEnumExtension, so they match what a press looks up later, and newHotkey() adds ids and
 * labels. Each call makes new ids, so two sets from here never compare equal.
 */
#include "hotkey/hotkey_configuration.h"

#include "hotkey/hot_key_enum_extension.h"

HotkeyListEntity HotkeyConfiguration::getDefault(OsFamily os)
{
    const QStringList none;
    const QStringList control{QStringLiteral("control")};
    auto name = [](HotKeyEnum action) { return HotKeyEnumExtension::actionName(action); };
    // The names must be ones the key parser knows, as newHotkey() throws for others.
    auto key = [](const char *keycode) { return QString::fromLatin1(keycode); };
    HotkeyListEntity set;
    // The list order is the display order. The two flags are enable, then inApp: close_dialog with
    // true, true is on and fires only in the program's windows. An empty key goes with enable
    // false, so registerHotkeys() passes over those records until they are switched on.
    set.list = {
        HotkeyItemEntity::newHotkey(none, name(HotKeyEnum::focus_pixvane), false, false, {}, os),
        HotkeyItemEntity::newHotkey(none, name(HotKeyEnum::close_dialog), true, true, key("escape"), os),
        HotkeyItemEntity::newHotkey({QStringLiteral("control"), QStringLiteral("alt")}, name(HotKeyEnum::prompt_generator),
                                    true, true, key("keyZ"), os),
        HotkeyItemEntity::newHotkey(control, name(HotKeyEnum::text2pic), true, true, key("keyQ"), os),
        HotkeyItemEntity::newHotkey(control, name(HotKeyEnum::similarity_graph), true, true, key("keyW"), os),
        HotkeyItemEntity::newHotkey(control, name(HotKeyEnum::repaint), true, true, key("keyE"), os),
        HotkeyItemEntity::newHotkey(control, name(HotKeyEnum::line_draft_coloring), true, true, key("keyR"), os),
        HotkeyItemEntity::newHotkey(control, name(HotKeyEnum::non_destructive), true, true, key("keyT"), os),
        HotkeyItemEntity::newHotkey(control, name(HotKeyEnum::expand_pic), true, true, key("keyS"), os),
        HotkeyItemEntity::newHotkey(control, name(HotKeyEnum::art_fusion), true, true, key("keyD"), os),
        HotkeyItemEntity::newHotkey(control, name(HotKeyEnum::fix_hd), true, true, key("keyF"), os),
        HotkeyItemEntity::newHotkey(none, name(HotKeyEnum::generate), false, true, {}, os),
        HotkeyItemEntity::newHotkey(none, name(HotKeyEnum::engine_list), false, true, {}, os),
        HotkeyItemEntity::newHotkey(none, name(HotKeyEnum::advanced), false, true, {}, os),
    };
    return set;
}
