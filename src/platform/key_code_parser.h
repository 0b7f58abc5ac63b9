#pragma once

#include "platform/key_code.h"
#include "platform/os_family.h"

#include <QString>

// A key as the window's keyboard layer knows it: a stable numeric id, which in-window matching
// compares, and the layer's own label for it.
struct LogicalKey {
    quint32 id = 0;
    QString label;
    bool operator==(const LogicalKey &) const = default;
};

// Names, labels and logical keys of the key codes. Labels are display texts and also the keys by
// which a pressed hot key finds its stored record, so they are exactly the texts below; the macOS
// ones differ for the modifier keys.
class KeyCodeParser {
public:
    static LogicalKey logicalKey(KeyCode key);
    // The label of the table; a key without an entry takes its logical key's label.
    static QString keyLabel(KeyCode key, OsFamily os = currentOsFamily());
    // The key of exactly that name; throws std::invalid_argument for any other text.
    static KeyCode parse(const QString &name);
    static QString parseKeyLabel(const QString &name, OsFamily os = currentOsFamily());
};
