#pragma once

#include "core/json_fwd.h"
#include "platform/os_family.h"

#include <QString>
#include <QStringList>

#include <optional>

// One configured hot key of the file "hotkey_cfg2.json". The labels are stored beside the names:
// a pressed hot key finds its record by its labels, as computed where the record was made.
struct HotkeyItemEntity {
    QString id;
    // The action's Chinese name (HotKeyEnumExtension::actionName).
    QString name;
    QString keycode;      // a key code's name, empty without a key
    QString keycodeLabel; // its label, empty without a key
    QStringList modifiers;      // modifier names, in recorded order
    QStringList modifiersLabel; // their labels, in the same order
    bool enable = false;
    // true: fires only while a window of the program has the focus; false: system-wide.
    bool inApp = false;

    // A new record with a new id and the labels of this system. Throws std::invalid_argument for an
    // unknown key or modifier name.
    static HotkeyItemEntity newHotkey(const QStringList &modifiers, const QString &name, bool enable = true,
                                      bool inApp = true, const QString &keycode = {},
                                      OsFamily os = currentOsFamily());

    // The file's record in its key order.
    Json toJson() const;
    // A record of the file: a missing value is empty (false); none when a value has the wrong type.
    static std::optional<HotkeyItemEntity> fromJson(const Json &json);

    bool operator==(const HotkeyItemEntity &) const = default;
};
