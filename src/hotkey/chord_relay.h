#pragma once

#include "hotkey/hot_key.h"
#include "platform/global_hotkey_service.h"
#include "platform/logical_keyboard.h"

#include <QHash>
#include <QList>
#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class MethodChannel;
class QKeyEvent;
class QWindow;

// Where the window's hot keys meet the system and the keyboard, one per window process. A `system`
// hot key is registered over the "chord_relay" channel with the system's global hot key service,
// which reports its presses as "onKeyDown"; an `inapp` hot key is matched against the key events
// of the window's own widgets, and fires only while the window has the keyboard focus and no
// dialog of it is open, and never on an Escape that an open list, menu or popup takes.
class ChordRelay : public QObject {
    Q_OBJECT
public:
    using KeyDownHandler = std::function<void(const HotKey &)>;

    ChordRelay(std::shared_ptr<MethodChannel> channel, LogicalKeyboard keyboard);
    ~ChordRelay() override;

    // The window's relay, over the platform's "chord_relay" channel.
    static ChordRelay &instance();
    static void resetForTests();

    // Registers the hot key (a `system` one with the system service, whose answer is only logged)
    // and keeps its handler under its identifier, replacing an earlier one. A failing channel
    // fails the call; the hot key is then not kept.
    QCoro::Task<> registerHotKey(HotKey hotKey, KeyDownHandler onKeyDown = {});
    // What the system service says a registration of the hot key would get now, keeping nothing
    // (an in-app one is never the system's: unsupported). A failing channel fails the call.
    QCoro::Task<HotKeyHold> probe(HotKey hotKey);
    // Drops every hot key of this window here and at the system service. Listeners stay.
    QCoro::Task<> unregisterAll();

    const QList<HotKey> &hotKeyList() const { return m_hotKeys; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void init();
    void onNativeCall(const QString &method, const Json &arguments);
    void matchInApp(const KeyboardEvent &event);
    // Whether the in-app hot keys listen to the keys of `window`: the program's own windows, and
    // none while a dialog of the program is open.
    static bool ownsKeysOf(const QWindow *window);
    // Whether the control that has the keyboard keeps this press from the hot keys (see the
    // definition: an open list's Escape).
    static bool focusKeeps(const QKeyEvent &press);

    std::shared_ptr<MethodChannel> m_channel;
    LogicalKeyboard m_keyboard;
    bool m_inited = false;
    QList<HotKey> m_hotKeys;
    QHash<QString, KeyDownHandler> m_keyDownHandlers;
};
