#pragma once

#include "core/swappable_service.h"
#include "platform/key_code.h"
#include "platform/key_modifier.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// A hot key that fires whichever application has the focus.
struct SystemHotKey {
    QString identifier;
    std::optional<KeyCode> key;
    QList<KeyModifier> modifiers;
};

// What the system made of a registration. Only `held` fires; the others are normal answers (a
// warning in the log), never failures: the registrations after them go on.
enum class HotKeyHold {
    held,
    // Another program, or another window of this one, holds the combination; the service takes it
    // once it is free.
    taken,
    // The keyboard or the system has no such key or modifier (or no key was given), or the system
    // offers no hot keys at all.
    unsupported,
};

// The operating system's global hot keys, as one window process holds them: the native side of
// the "chord_relay" channel. The X11 service is built here; the Windows and macOS services plug
// in behind the same interface (setInstance). Without one the null service answers.
class GlobalHotkeyService : public SwappableService<GlobalHotkeyService> {
public:
    // Told each press (down) and release of a held hot key, by its identifier.
    using Listener = std::function<void(const QString &identifier, bool down)>;

    virtual ~GlobalHotkeyService() = default;

    virtual QCoro::Task<HotKeyHold> registerHotKey(SystemHotKey hotKey) = 0;
    // What a registration of the combination would get now, without keeping it: held when this
    // process holds it already or could take it, taken when another program holds it. The
    // hot key settings window asks before the user relies on a combination.
    virtual QCoro::Task<HotKeyHold> probe(SystemHotKey hotKey) = 0;
    // Every hot key this process registered stops firing; those of other programs stay.
    virtual QCoro::Task<> unregisterAll() = 0;
    virtual void setListener(Listener listener) = 0;

    static QString holdName(HotKeyHold hold);
    // The hold of holdName(); none for any other text.
    static std::optional<HotKeyHold> holdNamed(const QString &name);

private:
    friend class SwappableService<GlobalHotkeyService>;
    static GlobalHotkeyService &builtIn();
};
