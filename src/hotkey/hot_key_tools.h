#pragma once

#include "core/json_fwd.h"
#include "hotkey/hot_key.h"
#include "hotkey/hotkey_item_entity.h"

#include <QList>

#include <qcoro/qcorotask.h>

#include <optional>

// The window's hot keys as its pages use them: registers the enabled records of the user's set with
// the window's relay, and turns each press into one OnHotkeyEvent on the window's bus.
class HotKeyTools {
public:
    // Reads the set again and registers its enabled records, once per window: later calls do
    // nothing until unregisterAll() or unless forced. A record that cannot be registered (an unknown
    // key name, a combination another program holds) is logged and the others still are.
    static QCoro::Task<> registerHotkeys(bool force = false);
    // Every hot key of this window stops firing; the next registerHotkeys() registers the set
    // again (a main page built anew after signing in gets its hot keys back).
    static QCoro::Task<> unregisterAll();
    static bool registered();

    // The hot key of a stored record. Throws std::invalid_argument for an unknown key or modifier.
    static HotKey convertHotkeyConfig(const HotkeyItemEntity &item);
    // A press of a registered hot key: posts the action of the record whose labels it has (all
    // such records without modifiers; the first with modifiers); nothing when none has them.
    static void handleHotkeyEvent(const HotKey &hotKey);

    // Which of the hot keys another program holds system-wide, as this process's service finds
    // them (true: taken). An in-app hot key counts as taken too when its combination is held
    // system-wide: its keys then never reach the window. One without a key, or a service that
    // cannot tell, counts as free.
    static QCoro::Task<QList<bool>> takenHere(QList<HotKey> hotKeys);
    // The same question put to the main window, which holds the user's system-wide hot keys: a
    // tool window's own probe would find those taken, by the main window. The call, its question
    // and the main window's answer {"taken": [a flag per hot key]}.
    static constexpr const char *takenCall = "hotkey_taken";
    static Json takenQuestion(const QList<HotKey> &hotKeys);
    static QCoro::Task<Json> answerTaken(Json question);
    // The flags of an answer; none when it is no answer for `count` hot keys.
    static std::optional<QList<bool>> takenIn(const Json &answer, qsizetype count);

    static void resetForTests();
};
