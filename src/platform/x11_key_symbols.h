#pragma once

#include "platform/key_code.h"

#include <optional>

// The X11 key symbols of the key codes.
namespace X11KeySymbols {

// The symbol a key carries on the keyboard (lower case for letters); none for keys X11 has no
// symbol for (the game buttons, fn).
std::optional<quint32> keysym(KeyCode key);
// The key of a letter, digit or punctuation symbol, either case; none for any other symbol.
std::optional<KeyCode> characterKey(quint32 keysym);

} // namespace X11KeySymbols
