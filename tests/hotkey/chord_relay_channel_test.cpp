/*
 * Drives ChordRelayChannel from both ends: JSON method calls go in and must reach the hot key
 * service as typed keys and modifiers, and the service's presses must come out again as calls to
 * the channel's handler. The channel is not handed a service; it works on the
 * RecordingHotkeyService that each channel test creates before it. runTask runs a call to its end
 * and gives back its answer or throws its error. The last test asks NullGlobalHotkeyService
 * directly, with no channel between.
 */
#include "core/json.h"
#include "platform/chord_relay_channel.h"
#include "platform/null_global_hotkey_service.h"
#include "recording_hotkey_service.h"
#include "support/log_capture.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using TestSupport::runTask;

// The native side of "chord_relay" over the process's service: names in, answers out.
TEST(ChordRelayChannel, register_handsTheCombinationToTheService_andAnswersItsHold)
{
    RecordingHotkeyService service;
    // Answers are looked up by identifier; "a" below has no entry and is answered as held.
    service.answers.insert(QStringLiteral("taken one"), HotKeyHold::taken);
    ChordRelayChannel channel;
    const Json held = runTask(channel.invokeMethod(
        QStringLiteral("register"),
        Json{{"keyCode", "keyZ"}, {"modifiers", {"control", "alt"}}, {"identifier", "a"}, {"scope", "system"}}));
    EXPECT_EQ(held, Json({{"held", true}, {"hold", "held"}}));
    ASSERT_EQ(service.hotKeys.size(), 1);
    EXPECT_EQ(service.hotKeys[0].key, KeyCode::keyZ);
    EXPECT_EQ(service.hotKeys[0].modifiers, (QList<KeyModifier>{KeyModifier::control, KeyModifier::alt}));
    // A null keyCode is let through as a hot key without a key, and the scope may be left out. The
    // service records the request even when it answers taken.
    const Json taken = runTask(channel.invokeMethod(
        QStringLiteral("register"), Json{{"keyCode", nullptr}, {"modifiers", Json::array()}, {"identifier", "taken one"}}));
    EXPECT_EQ(taken, Json({{"held", false}, {"hold", "taken"}}));
    EXPECT_FALSE(service.hotKeys[1].key.has_value());

    for (const Json &wrong : {Json{{"keyCode", "keyNope"}, {"identifier", "x"}}, Json{{"modifiers", {"hyper"}}}, Json("text")}) {
        try {
            runTask(channel.invokeMethod(QStringLiteral("register"), wrong));
            ADD_FAILURE() << wrong.dump();
        } catch (const MethodChannelError &error) {
            EXPECT_EQ(error.code(), "bad_arguments") << wrong.dump();
        }
    }
    // Still the two from above: wrong arguments are refused before they reach the service.
    EXPECT_EQ(service.hotKeys.size(), 2);
    EXPECT_THROW(runTask(channel.invokeMethod(QStringLiteral("grabAll"), Json())), MethodChannelError);

    EXPECT_EQ(runTask(channel.invokeMethod(QStringLiteral("unregisterAll"), Json())), Json());
    EXPECT_EQ(service.unregistrations, 1);
}

TEST(ChordRelayChannel, pressesAndReleases_comeInAsOnKeyDownAndOnKeyUp_untilTheHandlerIsDropped)
{
    RecordingHotkeyService service;
    ChordRelayChannel channel;
    QStringList calls;
    channel.setMethodCallHandler([&calls](const QString &method, const Json &arguments) {
        calls << method + QLatin1Char(':') + QString::fromStdString(arguments.value("identifier", ""));
        return Json();
    });
    // One press of the recording service stands for the key going down and up again, so it gives
    // two calls.
    service.press(QStringLiteral("a"));
    EXPECT_EQ(calls, (QStringList{QStringLiteral("onKeyDown:a"), QStringLiteral("onKeyUp:a")}));
    channel.setMethodCallHandler({});
    service.press(QStringLiteral("b"));
    EXPECT_EQ(calls.size(), 2);
}

// Wayland, offscreen: every call is taken, nothing is held, and the log says why once.
TEST(NullGlobalHotkeyService, holdsNothing_andSaysSo)
{
    NullGlobalHotkeyService service;
    LogCapture log;
    EXPECT_EQ(runTask(service.registerHotKey(SystemHotKey{QStringLiteral("a"), KeyCode::keyZ, {KeyModifier::control}})),
              HotKeyHold::unsupported);
    EXPECT_TRUE(log.contains(QStringLiteral("没有全局快捷键")));
    EXPECT_EQ(runTask(service.registerHotKey(SystemHotKey{QStringLiteral("b"), KeyCode::keyQ, {}})), HotKeyHold::unsupported);
    runTask(service.unregisterAll());
}
