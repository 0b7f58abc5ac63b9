#pragma once

#include "hotkey/hot_key.h"
#include "platform/logical_keyboard.h"
#include "platform/os_family.h"

#include <QString>

#include <functional>
#include <optional>

// What the hot key settings window's edited row does with the keys the user presses: each
// accepted press becomes the row's new combination and is reported at once; there is no confirm
// step. Accepted are one or more modifiers with a main key (not with the Windows or Command key
// held), and Escape alone. With a modifier held, Backspace clears the row and Enter reports the
// row's combination again.
//
// The modifiers are those the main key's own event reports as held, whatever was pressed and
// released before it: after Ctrl down, Alt down, Ctrl up, a Q is Alt+Q.
class HotKeyRecorder {
public:
    static constexpr const char16_t *refusedText = u"请设置组合键";

    struct Callbacks {
        // Every accepted press: the new combination, or none when it was cleared.
        std::function<void(const std::optional<HotKey> &)> onHotKeyRecorded;
        // A refused press.
        std::function<void(const QString &)> toast;
    };

    // `initialHotKey`: the row's combination when the editing starts, with the row's id and scope.
    HotKeyRecorder(HotKey initialHotKey, Callbacks callbacks, OsFamily os = currentOsFamily());

    // One key event of the window: key-downs (auto-repeats too) and key-ups. Answers whether the
    // shown text may have changed.
    bool handle(const KeyboardEvent &event);

    const std::optional<HotKey> &currentHotKey() const { return m_current; }
    const HotKey &initialHotKey() const { return m_initial; }
    // What the key box shows.
    QString text() const;

    // The keys that are modifier keys themselves: pressed alone they record nothing.
    static bool isModifierKey(KeyCode key);

private:
    bool record(const KeyboardEvent &event);
    void refuse();

    HotKey m_initial;
    Callbacks m_callbacks;
    OsFamily m_os;
    std::optional<HotKey> m_current;
};
