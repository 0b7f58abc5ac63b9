#pragma once

#include "core/json_fwd.h"
#include "platform/key_code.h"
#include "platform/key_modifier.h"
#include "platform/os_family.h"

#include <QList>
#include <QString>

#include <optional>

// Where a hot key fires: `system` whichever application has the focus (the system's global hot
// key service), `inapp` only in this window when its own key events show the combination.
enum class HotKeyScope { system, inapp };

QString hotKeyScopeName(HotKeyScope scope);

// One key combination. The identifier is the key under which its handler is stored and by which
// the system reports it; the callers use the id of the stored hot key record.
struct HotKey {
    std::optional<KeyCode> keyCode;
    // Absent counts as no modifiers everywhere.
    std::optional<QList<KeyModifier>> modifiers;
    QString identifier;
    HotKeyScope scope = HotKeyScope::system;

    // An empty identifier becomes a new random one.
    HotKey(std::optional<KeyCode> keyCode, std::optional<QList<KeyModifier>> modifiers, QString identifier = {},
           HotKeyScope scope = HotKeyScope::system);

    QList<KeyModifier> modifierList() const { return modifiers.value_or(QList<KeyModifier>()); }

    // {"keyCode": name or null, "modifiers": [names], "identifier", "scope"}: the registration's map.
    Json toJson() const;
    // For log lines: the modifiers' labels joined by "+", then the key's label ("Ctrl+AltZ").
    QString toString(OsFamily os = currentOsFamily()) const;
};
