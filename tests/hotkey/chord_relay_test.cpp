/*
 * Checks the two paths on which ChordRelay fires hot keys. A system hot key is registered over the
 * method channel and fires when the native side calls onKeyDown with its identifier; an in-app one
 * stays off the channel and fires from the key events of the program's own windows. The fixture
 * puts a FakeMethodChannel under the relay, and its recording handlers append "tag:identifier" to
 * one shared list, which tests clear between steps. Key clicks go to a window's handle, not to a
 * widget, so that they pass through the window before a focused control gets them.
 */
#include "core/json.h"
#include "hotkey/chord_relay.h"
#include "platform/fake_native_channels.h"
#include "support/log_capture.h"
#include "support/test_support.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using TestSupport::runTask;

namespace {

// Lets a test write modifiers as a braced list; hot keys without modifiers are given std::nullopt
// instead.
QList<KeyModifier> mods(std::initializer_list<KeyModifier> list)
{
    return QList<KeyModifier>(list);
}

// gtest builds this anew for each test, so the relay starts without hot keys and the list of fired
// ones empty. The channel is declared before the relay because the relay is constructed from it.
struct ChordRelayTest : testing::Test {
    std::shared_ptr<FakeMethodChannel> channel = std::make_shared<FakeMethodChannel>(QStringLiteral("chord_relay"));
    ChordRelay relay{channel, LogicalKeyboard()};
    QStringList fired;

    // The tag tells which handler ran, the identifier which hot key the relay passed to it: tag
    // "h" and hot key "a" give "h:a".
    ChordRelay::KeyDownHandler recorder(const QString &tag)
    {
        return [this, tag](const HotKey &hotKey) { fired << tag + QLatin1Char(':') + hotKey.identifier; };
    }
    // Waits for the registration to end, so an error of the channel is thrown out of this call.
    void registerKey(HotKey hotKey, const QString &tag)
    {
        runTask(relay.registerHotKey(std::move(hotKey), recorder(tag)));
    }
};

} // namespace

TEST_F(ChordRelayTest, aSystemHotKey_isRegisteredOverTheChannel_anInAppOneIsNot)
{
    // With no scope given a hot key is a system one, as the arguments checked below show.
    registerKey(HotKey(KeyCode::keyZ, mods({KeyModifier::control, KeyModifier::alt}), QStringLiteral("a")), QStringLiteral("h"));
    registerKey(HotKey(KeyCode::escape, std::nullopt, QStringLiteral("b"), HotKeyScope::inapp), QStringLiteral("h"));
    ASSERT_EQ(channel->calls.size(), 1u);
    EXPECT_EQ(channel->calls[0].method, "register");
    EXPECT_EQ(channel->calls[0].arguments,
              Json({{"keyCode", "keyZ"}, {"modifiers", {"control", "alt"}}, {"identifier", "a"}, {"scope", "system"}}));
    ASSERT_EQ(relay.hotKeyList().size(), 2);
    EXPECT_TRUE(channel->hasHandler());
}

TEST_F(ChordRelayTest, onKeyDown_callsTheLatestHandlerOfTheIdentifier_withTheFirstListedHotKey)
{
    // Three hot keys share one identifier. The list keeps all three, but the identifier has only
    // its latest handler, so a press runs the third handler and passes it the first hot key found,
    // the one with keyA.
    registerKey(HotKey(KeyCode::keyA, std::nullopt, QStringLiteral("same")), QStringLiteral("first"));
    registerKey(HotKey(KeyCode::keyB, std::nullopt, QStringLiteral("same")), QStringLiteral("second"));
    std::optional<KeyCode> calledWith;
    // Registered without the recorder, which notes the identifier only; here the key code has to
    // tell the three apart.
    runTask(relay.registerHotKey(HotKey(KeyCode::keyC, std::nullopt, QStringLiteral("same")),
                                 [&](const HotKey &hotKey) { calledWith = hotKey.keyCode; }));
    EXPECT_EQ(relay.hotKeyList().size(), 3);
    channel->callFromNative(QStringLiteral("onKeyDown"), Json{{"identifier", "same"}});
    EXPECT_EQ(calledWith, KeyCode::keyA);
    EXPECT_TRUE(fired.isEmpty());
}

TEST_F(ChordRelayTest, onKeyUp_callsNothing_andAnUnknownIdentifier_isAWarningOnly)
{
    registerKey(HotKey(KeyCode::keyA, std::nullopt, QStringLiteral("known")), QStringLiteral("h"));
    {
        LogCapture log;
        channel->callFromNative(QStringLiteral("onKeyUp"), Json{{"identifier", "known"}});
        EXPECT_FALSE(log.contains(QStringLiteral("Can't find registered hotKey")));
    }
    // A second capture, begun after the known identifier's quiet onKeyUp, for the identifier that
    // was never registered.
    LogCapture log;
    channel->callFromNative(QStringLiteral("onKeyDown"), Json{{"identifier", "gone"}});
    channel->callFromNative(QStringLiteral("onKeyUp"), Json{{"identifier", "gone"}});
    EXPECT_TRUE(log.contains(QStringLiteral("[Warning] Can't find registered hotKey.")));
    EXPECT_TRUE(fired.isEmpty());
}

TEST_F(ChordRelayTest, aFailingChannel_failsTheRegistration_andKeepsNothing)
{
    channel->failure = MethodChannelError(QStringLiteral("no_service"), QStringLiteral("down"));
    EXPECT_THROW(registerKey(HotKey(KeyCode::keyA, std::nullopt, QStringLiteral("a")), QStringLiteral("h")),
                 MethodChannelError);
    EXPECT_TRUE(relay.hotKeyList().isEmpty());
    // With the channel working again, a press for "a" must still find nothing: the failed
    // registration left neither a hot key nor a handler behind.
    channel->failure.reset();
    channel->callFromNative(QStringLiteral("onKeyDown"), Json{{"identifier", "a"}});
    EXPECT_TRUE(fired.isEmpty());
}

TEST_F(ChordRelayTest, aNotHeldAnswer_isLoggedAndTheHotKeyKept)
{
    // The service's refusal comes as an ordinary answer, not as an error, which is why the hot key
    // stays in the list here while a failed call leaves none.
    channel->answer = Json{{"held", false}, {"hold", "taken"}};
    LogCapture log;
    registerKey(HotKey(KeyCode::keyA, mods({KeyModifier::control}), QStringLiteral("a")), QStringLiteral("h"));
    EXPECT_TRUE(log.contains(QStringLiteral("hotKey not held (taken): CtrlA")));
    EXPECT_EQ(relay.hotKeyList().size(), 1);
}

TEST_F(ChordRelayTest, unregisterAll_asksTheServiceToDropAll_andForgetsTheInAppKeys)
{
    QWidget window;
    window.show();
    registerKey(HotKey(KeyCode::escape, std::nullopt, QStringLiteral("esc"), HotKeyScope::inapp), QStringLiteral("h"));
    // Firing once while registered shows that the window's keys do reach the relay; without this
    // the silence after unregisterAll would prove nothing.
    QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(fired, QStringList{QStringLiteral("h:esc")});
    runTask(relay.unregisterAll());
    // The service is asked even though the only hot key was an in-app one that it never heard of.
    EXPECT_EQ(channel->calls.back().method, "unregisterAll");
    EXPECT_TRUE(relay.hotKeyList().isEmpty());
    QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(fired.size(), 1);
}

// The window's own key events against the in-app hot keys: the key, and exactly the modifiers.
TEST_F(ChordRelayTest, inWindowMatching)
{
    QWidget window;
    window.show();
    registerKey(HotKey(KeyCode::keyZ, mods({KeyModifier::control, KeyModifier::alt}), QStringLiteral("ctrl+alt+z"),
                       HotKeyScope::inapp),
                QStringLiteral("h"));
    registerKey(HotKey(KeyCode::escape, std::nullopt, QStringLiteral("esc"), HotKeyScope::inapp), QStringLiteral("h"));
    // The same combination as "esc" on purpose: one Escape must fire only the one registered
    // first.
    registerKey(HotKey(KeyCode::escape, std::nullopt, QStringLiteral("esc again"), HotKeyScope::inapp), QStringLiteral("h"));
    registerKey(HotKey(KeyCode::digit1, mods({KeyModifier::control, KeyModifier::shift}), QStringLiteral("ctrl+shift+1"),
                       HotKeyScope::inapp),
                QStringLiteral("h"));
    registerKey(HotKey(KeyCode::keyQ, mods({KeyModifier::control}), QStringLiteral("system ctrl+q")), QStringLiteral("h"));
    // A hot key may be registered without a key; pressing its modifier alone must not set it off.
    registerKey(HotKey(std::nullopt, mods({KeyModifier::control}), QStringLiteral("no key"), HotKeyScope::inapp),
                QStringLiteral("h"));

    // The fires field is the whole expected list after one click, so an empty one means that no
    // hot key answered.
    struct Row {
        const char *what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QStringList fires;
    };
    // All the hot keys above are live for every row. With Shift held, the 1 key can arrive as
    // Key_Exclam, and the relay must still match it to digit1.
    const Row rows[] = {
        {"Ctrl+Alt+Z", Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier, {QStringLiteral("h:ctrl+alt+z")}},
        {"Alt+Ctrl+Z, either order", Qt::Key_Z, Qt::AltModifier | Qt::ControlModifier, {QStringLiteral("h:ctrl+alt+z")}},
        {"Ctrl+Alt+Shift+Z: one modifier too many", Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier, {}},
        {"Ctrl+Z: one modifier short", Qt::Key_Z, Qt::ControlModifier, {}},
        {"Ctrl+Alt+X: another key", Qt::Key_X, Qt::ControlModifier | Qt::AltModifier, {}},
        {"Escape alone, the first of two alike", Qt::Key_Escape, {}, {QStringLiteral("h:esc")}},
        {"Shift+Escape", Qt::Key_Escape, Qt::ShiftModifier, {}},
        {"Ctrl+Shift+!: the key is 1", Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier, {QStringLiteral("h:ctrl+shift+1")}},
        {"Ctrl+Q: a system hot key fires only through the service", Qt::Key_Q, Qt::ControlModifier, {}},
        {"Ctrl alone: a hot key without a key never fires", Qt::Key_Control, Qt::ControlModifier, {}},
    };
    for (const Row &row : rows) {
        fired.clear();
        QTest::keyClick(window.windowHandle(), row.key, row.modifiers);
        EXPECT_EQ(fired, row.fires) << row.what;
    }

    // Held down: the repeats fire nothing more.
    fired.clear();
    // Built by hand because QTest::keyClick releases the key after each press and sends no
    // auto-repeat. The first press is a real one, the other two are repeats, and only the first
    // may fire.
    for (const bool repeat : {false, true, true}) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), repeat);
        QCoreApplication::sendEvent(window.windowHandle(), &press);
    }
    EXPECT_EQ(fired, QStringList{QStringLiteral("h:esc")});
}

// A dialog of the window has the keyboard to itself: its Escape is its own, and no in-app hot key
// fires from its keys, nor from any key while a modal window of the program is open. Once it is
// gone the window's keys fire again.
TEST_F(ChordRelayTest, whileADialogOfTheWindowIsOpen_itsKeysAreItsOwn)
{
    QWidget window;
    window.show();
    registerKey(HotKey(KeyCode::escape, std::nullopt, QStringLiteral("esc"), HotKeyScope::inapp), QStringLiteral("h"));
    registerKey(HotKey(KeyCode::keyZ, mods({KeyModifier::control, KeyModifier::alt}), QStringLiteral("ctrl+alt+z"),
                       HotKeyScope::inapp),
                QStringLiteral("h"));
    // The type and the modality are tried together and apart: a dialog keeps its keys even when it
    // blocks nothing, and a plain window does so when it is modal.
    const struct {
        const char *what;
        Qt::WindowType type;
        Qt::WindowModality modality;
    } cases[] = {
        {"a save dialog over the window", Qt::Dialog, Qt::WindowModal},
        {"a dialog that blocks nothing", Qt::Dialog, Qt::NonModal},
        {"a window of the program that blocks the others", Qt::Window, Qt::ApplicationModal},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fired.clear();
        {
            // The inner block destroys the dialog before the window's own Escape is sent below;
            // the hot keys stay registered through all the cases.
            QWidget dialog(&window, c.type);
            dialog.setWindowModality(c.modality);
            dialog.show();
            QTest::keyClick(dialog.windowHandle(), Qt::Key_Escape);
            // A second combination, so that the test covers more than Escape.
            QTest::keyClick(dialog.windowHandle(), Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
            EXPECT_TRUE(fired.isEmpty()) << fired.join(QLatin1Char(' ')).toStdString();
        }
        QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
        EXPECT_EQ(fired, QStringList{QStringLiteral("h:esc")});
    }
}

namespace {

// A control that keeps Escape while it is open, as an open list does: it accepts Escape's
// ShortcutOverride and closes on the press.
class OpenList : public QWidget {
public:
    using QWidget::QWidget;
    bool open = true;
    // Counts the Escape presses that reach the list itself, whether it is open or closed.
    int escapes = 0;

protected:
    // Qt sends ShortcutOverride ahead of the key press, and accepting it claims the key for the
    // focused control. Only Escape is claimed, and only while the list is open.
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::ShortcutOverride && open && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
        return QWidget::event(event);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape) {
            ++escapes;
            // From here on the override is no longer accepted, so the next Escape is free for the
            // window's hot key although the list keeps the focus.
            open = false;
        }
    }
};

} // namespace

// Escape over an open list that has the keyboard closes the list only: the window's Escape hot key
// stays quiet, and the next Escape, the list closed, reaches it. Other keys go to the hot keys
// as before, and a control that takes no Escape (a text field) leaves it to the window.
TEST_F(ChordRelayTest, anOpenListThatHasTheKeyboard_keepsEscapeFromTheWindowsHotKeys)
{
    QWidget window;
    // The window is the parent of both controls and deletes them when it goes out of scope.
    auto *list = new OpenList(&window);
    list->setFocusPolicy(Qt::StrongFocus);
    auto *field = new QLineEdit(&window);
    window.show();
    // A control has the keyboard only in an active window, so the focus check below depends on
    // this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    registerKey(HotKey(KeyCode::escape, std::nullopt, QStringLiteral("esc"), HotKeyScope::inapp), QStringLiteral("h"));
    registerKey(HotKey(KeyCode::keyZ, mods({KeyModifier::control, KeyModifier::alt}), QStringLiteral("ctrl+alt+z"),
                       HotKeyScope::inapp),
                QStringLiteral("h"));
    list->setFocus();
    ASSERT_TRUE(list->hasFocus());

    // The open list claims Escape alone, so this combination must fire past it.
    QTest::keyClick(window.windowHandle(), Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(fired, QStringList{QStringLiteral("h:ctrl+alt+z")});
    fired.clear();
    QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(list->escapes, 1);
    EXPECT_TRUE(fired.isEmpty()) << fired.join(QLatin1Char(' ')).toStdString();
    // The focus has not moved; the only difference from the Escape before is that the list is now
    // closed.
    QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(fired, QStringList{QStringLiteral("h:esc")});

    fired.clear();
    // A text field has the focus but does not claim Escape, which shows that focus in a control is
    // not by itself enough to silence the hot key.
    field->setFocus();
    QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(fired, QStringList{QStringLiteral("h:esc")});
}
