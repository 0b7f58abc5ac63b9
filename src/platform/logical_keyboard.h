#pragma once

#include "platform/key_code.h"
#include "platform/key_modifier.h"

#include <QList>
#include <QtCore/qnamespace.h>

#include <functional>
#include <optional>

class QKeyEvent;

// One key event of a window as the hot keys read it.
struct KeyboardEvent {
    bool down = false;
    bool repeat = false;
    std::optional<KeyCode> key;
    // The modifiers held with the key. Caps Lock counts while its key is held, not while the lock
    // is on: a lit Caps Lock must not change which hot key a press is.
    QList<KeyModifier> pressed;

    bool isPressed(KeyModifier modifier) const { return pressed.contains(modifier); }
};

// The program's own logical keys over Qt's key events, which have none: a modifier key keeps its
// side (from the native key), and letters, digits and punctuation are the unshifted key, so that
// Ctrl+Shift+1 is the key "1" and not "!".
class LogicalKeyboard {
public:
    // The unshifted key of a native key code, for letters, digits and punctuation; none when the
    // system's keymap does not say.
    using Unshifted = std::function<std::optional<KeyCode>(quint32 nativeScanCode)>;

    explicit LogicalKeyboard(Unshifted unshifted = {});
    // With the keymap of the system the program runs on (X11), else from Qt's keys alone.
    static LogicalKeyboard forPlatform();

    KeyboardEvent read(const QKeyEvent &event);

    // The key of a Qt key: `nativeVirtualKey` (an X11 key symbol) tells the sides of modifier
    // keys; shifted punctuation of the US layout is taken back to its key.
    static std::optional<KeyCode> keyOf(int qtKey, Qt::KeyboardModifiers modifiers, quint32 nativeVirtualKey);

private:
    Unshifted m_unshifted;
    bool m_capsHeld = false;
};
