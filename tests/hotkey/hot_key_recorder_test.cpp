/*
 * Plays written key sequences into a HotKeyRecorder and checks the combinations it reports, its
 * refusal toasts and its final text. A step such as "+ctrl" is looked up in the key table, turned
 * into a QKeyEvent carrying the modifiers held so far, read by a LogicalKeyboard and handed to the
 * recorder. The recorder answers through callbacks that append to lists in the same Recording,
 * which the tests compare afterwards. Labels are asked for in the Windows style, so the expected
 * texts don't depend on the host system.
 */
#include "hotkey/hot_key_recorder.h"
#include "hotkey/hotkey_parser.h"

#include <QHash>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace {

// A key as the X server reports it: Qt's key, its key symbol, and the modifier it holds.
struct Key {
    int qtKey;
    quint32 keysym;
    // Left at NoModifier for ordinary keys, which is how send() tells them from modifier keys.
    Qt::KeyboardModifier holds = Qt::NoModifier;
};

const QHash<QString, Key> &keys()
{
    static const QHash<QString, Key> table = {
        {"ctrl", {Qt::Key_Control, 0xffe3, Qt::ControlModifier}},
        {"shift", {Qt::Key_Shift, 0xffe1, Qt::ShiftModifier}},
        {"alt", {Qt::Key_Alt, 0xffe9, Qt::AltModifier}},
        {"win", {Qt::Key_Super_L, 0xffeb, Qt::MetaModifier}},
        {"a", {Qt::Key_A, 0x61}},
        {"q", {Qt::Key_Q, 0x71}},
        {"z", {Qt::Key_Z, 0x7a}},
        {"1", {Qt::Key_1, 0x31}},
        {"esc", {Qt::Key_Escape, 0xff1b}},
        {"back", {Qt::Key_Backspace, 0xff08}},
        {"enter", {Qt::Key_Return, 0xff0d}},
        {"f5", {Qt::Key_F5, 0xffc2}},
    };
    return table;
}

// The row being edited and what its recorder reported: each combination as the key box shows it
// ("none" for a cleared row), each toast.
struct Recording {
    QStringList reports;
    QStringList toasts;
    QList<std::optional<HotKey>> hotKeys;
    std::unique_ptr<HotKeyRecorder> recorder;
    LogicalKeyboard keyboard;
    Qt::KeyboardModifiers held;

    explicit Recording(HotKey initial)
    {
        HotKeyRecorder::Callbacks callbacks;
        // Both callbacks hold a pointer to this Recording, so the object has to stay where it was
        // built for as long as the recorder lives.
        callbacks.onHotKeyRecorded = [this](const std::optional<HotKey> &hotKey) {
            hotKeys << hotKey;
            reports << (hotKey ? HotkeyParser::hotkeyToText2(hotKey, OsFamily::windows) : QStringLiteral("none"));
        };
        callbacks.toast = [this](const QString &text) { toasts << text; };
        recorder = std::make_unique<HotKeyRecorder>(std::move(initial), std::move(callbacks), OsFamily::windows);
    }

    // As the X server and Qt report it: a modifier key's own press already holds it, its release
    // no longer does; other keys carry the modifiers held at the time.
    void send(QEvent::Type type, const Key &key, bool repeat)
    {
        // The set is updated before the event is built, since the event copies it: "+ctrl +q"
        // sends Control with Control held, then Q with Control held.
        if (key.holds != Qt::NoModifier)
            held.setFlag(key.holds, type == QEvent::KeyPress);
        QKeyEvent event(type, key.qtKey, held, 0, key.keysym, 0, QString(), repeat);
        recorder->handle(keyboard.read(event));
    }

    // "+ctrl" presses and holds, "-ctrl" lets go, "q" taps, "~q" is one auto-repeat of a held key
    // (X11 sends a repeated release and press).
    void play(const QString &steps)
    {
        for (const QString &step : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QChar mark = step.front();
            // A letter or digit in front means the whole step is the name, so "1" and "f5" are
            // taps; otherwise the first character is the mark and is cut off.
            const QString name = mark.isLetterOrNumber() ? step : step.mid(1);
            // Ends play() but not the test calling it; without it an unknown name would be sent as
            // a default-made key.
            ASSERT_TRUE(keys().contains(name)) << name.toStdString();
            const Key key = keys().value(name);
            if (mark == QLatin1Char('+')) {
                send(QEvent::KeyPress, key, false);
            } else if (mark == QLatin1Char('-')) {
                send(QEvent::KeyRelease, key, false);
            } else if (mark == QLatin1Char('~')) {
                send(QEvent::KeyRelease, key, true);
                send(QEvent::KeyPress, key, true);
            } else {
                send(QEvent::KeyPress, key, false);
                send(QEvent::KeyRelease, key, false);
            }
        }
    }
};

const QString refused = QString::fromUtf16(HotKeyRecorder::refusedText);

struct Case {
    const char *name;
    const char *steps;
    QStringList reports;
    int toasts;
    // The key box's text at the end.
    QString text;
};

} // namespace

TEST(HotKeyRecorder, keySequences)
{
    const HotKey rowKey(KeyCode::keyZ, QList<KeyModifier>{KeyModifier::control, KeyModifier::alt}, QStringLiteral("row-id"),
                        HotKeyScope::inapp);
    // In the digit row Ctrl+1 is recorded at the press; Control is let go first, so the release of
    // 1 counts as a bare 1 and brings the one toast. A letter differs: in the auto-repeat row the
    // press and two repeats make three reports, and the final release adds none.
    const Case cases[] = {
        {"a modifier and a key", "+ctrl +q", {"Ctrl+Q"}, 0, "Ctrl+Q"},
        {"Shift pressed first still reads after Ctrl", "+shift +ctrl +a", {"Ctrl+Shift+A"}, 0, "Ctrl+Shift+A"},
        {"modifiers in their own order, whatever the order of pressing", "+alt +ctrl +z", {"Ctrl+Alt+Z"}, 0, "Ctrl+Alt+Z"},
        {"Escape alone", "esc", {"esc"}, 0, "esc"},
        {"other keys alone are refused", "f5 back enter q", {}, 4, "Ctrl+Alt+Z"},
        {"with the Windows key held", "+win +q", {}, 1, "Ctrl+Alt+Z"},
        {"Ctrl with Backspace clears the row", "+ctrl back", {"none"}, 0, QString::fromUtf16(HotkeyParser::emptyText)},
        {"Ctrl with Enter reports the row's combination again", "+ctrl enter", {"Ctrl+Alt+Z"}, 0, "Ctrl+Alt+Z"},
        {"a digit's release records like its press", "+ctrl +1 -ctrl -1", {"Ctrl+1"}, 1, "Ctrl+1"},
        {"each auto-repeat of a held combination", "+ctrl +q ~q ~q -q", {"Ctrl+Q", "Ctrl+Q", "Ctrl+Q"}, 0, "Ctrl+Q"},
        {"a modifier alone does nothing", "+ctrl -ctrl +shift +alt", {}, 0, "Ctrl+Alt+Z"},
        {"a modifier let go before the key no longer counts", "+ctrl +alt -ctrl +q", {"Alt+Q"}, 0, "Alt+Q"},
        {"after Backspace, Enter brings the row's combination back", "+ctrl back enter", {"none", "Ctrl+Alt+Z"}, 0,
         "Ctrl+Alt+Z"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Recording recording(rowKey);
        recording.play(QString::fromLatin1(c.steps));
        EXPECT_EQ(recording.reports, c.reports);
        // Compares number and wording together; a count of 0 gives an empty list, so an unexpected
        // toast fails too.
        EXPECT_EQ(recording.toasts, QStringList(qsizetype(c.toasts), refused));
        EXPECT_EQ(recording.recorder->text(), c.text);
        // A recorded combination takes its key and modifiers from the events but keeps the row's
        // identifier and scope; a cleared row has no hot key to look at.
        for (const std::optional<HotKey> &hotKey : std::as_const(recording.hotKeys)) {
            if (!hotKey)
                continue;
            EXPECT_EQ(hotKey->identifier, QStringLiteral("row-id"));
            EXPECT_EQ(hotKey->scope, HotKeyScope::inapp);
        }
    }
}

TEST(HotKeyRecorder, reportsTheRecordedKeyAndModifiers_asTheFileStoresThem)
{
    Recording recording(HotKey(std::nullopt, std::nullopt, QStringLiteral("generate"), HotKeyScope::system));
    EXPECT_EQ(recording.recorder->text(), QString::fromUtf16(HotkeyParser::waitingText));
    recording.play(QStringLiteral("+shift +ctrl +1"));
    ASSERT_EQ(recording.hotKeys.size(), 1);
    const HotKey &hotKey = *recording.hotKeys.first();
    // Shift went down first, yet control is stored first: the stored order is not that of
    // pressing.
    EXPECT_EQ(hotKey.toJson().dump(),
              R"({"keyCode":"digit1","modifiers":["control","shift"],"identifier":"generate","scope":"system"})");
}
