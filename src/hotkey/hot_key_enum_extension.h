#pragma once

#include "core/hot_key_enum.h"

#include <QString>

// The names of the hot key actions. A stored hot key record names its action by the Chinese name,
// whatever the language of the screens.
class HotKeyEnumExtension {
public:
    static QString actionName(HotKeyEnum action);
    // The action of exactly that name; any other name (an action of earlier versions) gives text2pic.
    static HotKeyEnum getValue(const QString &name);
    // "HotKeyEnum." and the value's name, for log lines.
    static QString toString(HotKeyEnum action);
};
