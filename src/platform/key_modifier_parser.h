#pragma once

#include "platform/key_code.h"
#include "platform/key_modifier.h"
#include "platform/os_family.h"

#include <QList>
#include <QString>

// Labels and keys of the modifiers.
class KeyModifierParser {
public:
    static QString keyLabel(KeyModifier modifier, OsFamily os = currentOsFamily());
    // The keys that stand for the modifier, the generic key first (Shift: shift, shiftLeft, shiftRight).
    static QList<KeyCode> logicalKeys(KeyModifier modifier);
    // The modifier of exactly that name; throws std::invalid_argument for any other text.
    static KeyModifier parse(const QString &name);
    static QString parseKeyLabel(const QString &name, OsFamily os = currentOsFamily());
};
