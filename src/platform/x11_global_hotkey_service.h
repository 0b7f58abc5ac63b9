#pragma once

#include "platform/global_hotkey_service.h"

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QList>
#include <QSet>

#include <memory>
#include <optional>

class TimerHandle;
class X11Keymap;
struct xcb_connection_t;

// Global hot keys on X11: passive key grabs on the root window, made over Qt's own connection and
// seen in its native event filter.
//
// A combination is grabbed on every key code that carries its key, once with each combination of
// the lock modifiers (Caps Lock, Num Lock, Scroll Lock; their bits come from the server's modifier
// map), so it fires whatever locks are lit. It is grabbed whole or not at all: X11 grabs are
// exclusive, and when another client holds one of them the others are let go again and the answer
// is `taken`. Taken combinations are tried again every `retryMs` until they are free. The grabs
// follow the keymap: on every change they are let go and made anew. A key held down fires once.
// unregisterAll() lets go exactly the grabs this process made, never another client's.
class X11GlobalHotkeyService : public GlobalHotkeyService, public QAbstractNativeEventFilter {
public:
    static constexpr int retryMs = 1000;

    // Whether the program runs on X11 (Qt's xcb platform with a connection).
    static bool available();

    X11GlobalHotkeyService();
    ~X11GlobalHotkeyService() override;

    QCoro::Task<HotKeyHold> registerHotKey(SystemHotKey hotKey) override;
    QCoro::Task<HotKeyHold> probe(SystemHotKey hotKey) override;
    QCoro::Task<> unregisterAll() override;
    void setListener(Listener listener) override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    struct Grab {
        quint8 keycode = 0;
        quint16 modifiers = 0;
        bool operator==(const Grab &) const = default;
    };
    friend size_t qHash(const Grab &grab, size_t seed) { return ::qHash((grab.keycode << 16) | grab.modifiers, seed); }

    struct Registration {
        SystemHotKey hotKey;
        HotKeyHold hold = HotKeyHold::unsupported;
        // While held: the modifier bits of the combination and the grabs made for it.
        quint16 modifiers = 0;
        quint16 lockBits = 0;
        QList<Grab> grabs;
    };

    HotKeyHold grab(Registration &registration);
    void release(Registration &registration);
    // The modifier bits of the combination; none when the server has no such modifier.
    std::optional<quint16> modifierBits(const QList<KeyModifier> &modifiers) const;
    QList<quint16> lockCombinations(quint16 used, quint16 *lockBits) const;
    void regrabAll();
    void retryTaken();
    void updateRetry();
    void tell(const Registration &registration) const;
    const Registration *matchPress(quint8 keycode, quint16 state) const;

    xcb_connection_t *m_connection = nullptr;
    quint32 m_root = 0;
    X11Keymap *m_keymap = nullptr;
    quint8 m_xkbEvent = 0;
    Listener m_listener;
    QList<Registration> m_registrations;
    // How many registrations of this process use each grab: two records may share a combination.
    QHash<Grab, int> m_grabCounts;
    // Keys down with the identifier they fired, so that auto-repeat fires nothing more.
    QHash<quint8, QString> m_down;
    quint8 m_lastReleaseKey = 0;
    quint32 m_lastReleaseTime = 0;
    std::unique_ptr<TimerHandle> m_retry;
    bool m_regrabQueued = false;
};
