/*
 * Runs the window's hot keys from the user's file to the actions on the event bus. A test writes a
 * record set, lets HotKeyTools register it, then presses keys either through the recording
 * service, for system-wide records, or as key clicks on a widget, for in-app ones. Both ways end
 * in an OnHotkeyEvent, which the fixture collects and takeActions() hands over. HotKeyTools keeps
 * state between calls, so it is reset around the tests. The last test covers another use of the
 * service: asking which combinations are held elsewhere, without registering them.
 */
#include "core/event_bus.h"
#include "core/global_events.h"
#include "core/json.h"
#include "core/json_file.h"
#include "hotkey/hot_key_enum_extension.h"
#include "hotkey/hot_key_tools.h"
#include "hotkey/hotkey_configuration.h"
#include "hotkey/hotkey_setting_manager.h"
#include "recording_hotkey_service.h"
#include "support/log_capture.h"
#include "support/test_support.h"

#include <QDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using TestSupport::runTask;

namespace {

// The window's hot keys over a set written to the user's file, with the system's service played
// by the test and the actions the window's bus receives.
struct HotKeyToolsTest : testing::Test {
    RecordingHotkeyService service;
    QList<HotKeyEnum> actions;
    Subscription subscription;

    void SetUp() override
    {
        // Clears the registered state an earlier test may have left, which would turn an unforced
        // registerHotkeys() into a call that does nothing.
        HotKeyTools::resetForTests();
        subscription = registerGlobalEvent<OnHotkeyEvent>([this](const OnHotkeyEvent &event) { actions << event.action; });
    }
    void TearDown() override
    {
        // The handler writes to this fixture's list, so it has to be gone before the fixture is.
        subscription.cancel();
        HotKeyTools::resetForTests();
    }

    static QString path() { return TestSupport::dataDir() + QStringLiteral("/Usr/hotkey_cfg2.json"); }
    static void writeSet(const HotkeyListEntity &set)
    {
        QDir().mkpath(TestSupport::dataDir() + QStringLiteral("/Usr"));
        ASSERT_TRUE(JsonFile::writeAtomic(path(), QByteArray::fromStdString(set.toJson().dump())));
    }
    static HotkeyItemEntity item(HotKeyEnum action, QStringList modifiers, const char *key, bool enable = true,
                                 bool inApp = true)
    {
        return HotkeyItemEntity::newHotkey(modifiers, HotKeyEnumExtension::actionName(action), enable, inApp,
                                           QString::fromLatin1(key));
    }
    QList<HotKeyEnum> takeActions()
    {
        // Delivers pending events first, then empties the list while returning it, so a result
        // holds just the actions since the last call.
        TestSupport::drainEvents();
        return std::exchange(actions, {});
    }
};

// Keeps the order of the set, which lets a comparison with the service's list check the order of
// registration too.
QStringList idsOf(const HotkeyListEntity &set, bool enabledOnly)
{
    QStringList ids;
    for (const HotkeyItemEntity &item : set.list) {
        if (item.enable || !enabledOnly)
            ids << item.id;
    }
    return ids;
}

} // namespace

TEST_F(HotKeyToolsTest, registersTheEnabledRecordsOnce_andAgainWhenForcedOrAfterUnregisterAll)
{
    HotkeyListEntity set;
    set.list = {item(HotKeyEnum::focus_pixvane, {"control", "alt"}, "keyP", true, false),
                item(HotKeyEnum::text2pic, {"control"}, "keyQ", true, false),
                item(HotKeyEnum::generate, {}, "keyG", false, false)};
    writeSet(set);
    runTask(HotKeyTools::registerHotkeys());
    EXPECT_EQ(service.registered, idsOf(set, true));
    EXPECT_TRUE(HotKeyTools::registered());
    runTask(HotKeyTools::registerHotkeys());
    EXPECT_EQ(service.registered.size(), 2);

    runTask(HotKeyTools::registerHotkeys(true));
    // Forcing asks the service for the same two enabled records again without dropping the first
    // two, hence 2 + 2 = 4.
    EXPECT_EQ(service.registered.size(), 4);

    // The main page built anew after signing out and in: its start registers the set again.
    runTask(HotKeyTools::unregisterAll());
    EXPECT_FALSE(HotKeyTools::registered());
    EXPECT_TRUE(service.registered.isEmpty());
    runTask(HotKeyTools::registerHotkeys());
    EXPECT_EQ(service.registered, idsOf(set, true));
}

TEST_F(HotKeyToolsTest, aRecordThatCannotBeHeld_doesNotStopTheOthers)
{
    HotkeyListEntity set;
    set.list = {item(HotKeyEnum::focus_pixvane, {"control", "alt"}, "keyP", true, false),
                item(HotKeyEnum::text2pic, {"control"}, "keyQ", true, false),
                item(HotKeyEnum::repaint, {"control"}, "keyE", true, false),
                item(HotKeyEnum::fix_hd, {"control"}, "keyF", true, false)};
    // Records 1 and 2 get a key and a modifier that can't be read, so they are not passed to the
    // service; record 0 is passed to it and answered as taken.
    set.list[1].keycode = QStringLiteral("keyNope");
    set.list[2].modifiers = QStringList{QStringLiteral("hyper")};
    writeSet(set);
    service.answers.insert(set.list[0].id, HotKeyHold::taken);
    LogCapture log;
    runTask(HotKeyTools::registerHotkeys());
    // The list holds what was asked for, not what was granted, so the taken record 0 is in it
    // beside record 3.
    EXPECT_EQ(service.registered, (QStringList{set.list[0].id, set.list[3].id}));
    EXPECT_TRUE(log.contains(QStringLiteral("hotKey not held (taken)")));
    EXPECT_TRUE(log.contains(QStringLiteral("keyNope")));
    // The file stays as the user wrote it.
    EXPECT_EQ(JsonFile::read(path()).value, set.toJson());

    service.press(set.list[3].id);
    EXPECT_EQ(takeActions(), QList<HotKeyEnum>{HotKeyEnum::fix_hd});
}

TEST_F(HotKeyToolsTest, aDamagedFile_stillGivesTheWindowTheDefaultHotKeys)
{
    QDir().mkpath(TestSupport::dataDir() + QStringLiteral("/Usr"));
    ASSERT_TRUE(JsonFile::writeAtomic(path(), "{\"list\": [ broken"));
    runTask(HotKeyTools::registerHotkeys());
    QWidget window;
    // Showing creates the native window; before that windowHandle() is null and there would be
    // nothing to send keys to.
    window.show();
    QTest::keyClick(window.windowHandle(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(takeActions(), QList<HotKeyEnum>{HotKeyEnum::text2pic});
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Byte for byte what was written: falling back to the defaults doesn't overwrite the user's
    // damaged file.
    EXPECT_EQ(file.readAll(), "{\"list\": [ broken");
}

// A press is mapped back to its action by the labels of the window's current set.
TEST_F(HotKeyToolsTest, handleHotkeyEvent_findsTheRecordByItsLabels)
{
    HotkeyListEntity set = HotkeyConfiguration::getDefault(OsFamily::windows);
    // A second record on Escape, off (only possible by editing the file), and one whose labels
    // are in another order than its modifiers.
    HotkeyItemEntity secondEscape = item(HotKeyEnum::engine_list, {}, "escape", false);
    // It is off and still matches in the Escape row below, since this lookup doesn't look at the
    // switch; registration is what leaves disabled records out.
    set.list << secondEscape;
    HotkeyItemEntity swapped = item(HotKeyEnum::advanced, {"control", "shift"}, "keyV");
    swapped.modifiersLabel = QStringList{QStringLiteral("Shift"), QStringLiteral("Ctrl")};
    set.list << swapped;
    HotkeyItemEntity mac = HotkeyItemEntity::newHotkey({"meta"}, HotKeyEnumExtension::actionName(HotKeyEnum::generate),
                                                       true, true, QStringLiteral("keyG"), OsFamily::macos);
    set.list << mac;
    writeSet(set);
    runTask(HotkeySettingManager::instance().initConfig());

    // The identifier matches no record, so a hit can come from the labels alone; an empty modifier
    // list is passed as absent, as for a bare Escape.
    auto hotKey = [](std::optional<KeyCode> key, QList<KeyModifier> modifiers) {
        return HotKey(key, modifiers.isEmpty() ? std::nullopt : std::optional(modifiers), QStringLiteral("any"));
    };
    struct Row {
        const char *what;
        HotKey pressed;
        QList<HotKeyEnum> actions;
    };
    const Row rows[] = {
        {"Ctrl+Q", hotKey(KeyCode::keyQ, {KeyModifier::control}), {HotKeyEnum::text2pic}},
        {"Escape: every record without modifiers on it", hotKey(KeyCode::escape, {}),
         {HotKeyEnum::close_dialog, HotKeyEnum::engine_list}},
        {"Ctrl+Alt+Z", hotKey(KeyCode::keyZ, {KeyModifier::control, KeyModifier::alt}), {HotKeyEnum::prompt_generator}},
        {"Alt+Ctrl+Z: labels compare in order", hotKey(KeyCode::keyZ, {KeyModifier::alt, KeyModifier::control}), {}},
        {"Ctrl+Shift+V: stored labels out of order", hotKey(KeyCode::keyV, {KeyModifier::control, KeyModifier::shift}), {}},
        {"Win+G: a record made on macOS", hotKey(KeyCode::keyG, {KeyModifier::meta}), {}},
        {"no key", hotKey(std::nullopt, {KeyModifier::control}), {}},
    };
    for (const Row &row : rows) {
        HotKeyTools::handleHotkeyEvent(row.pressed);
        EXPECT_EQ(takeActions(), row.actions) << row.what;
    }
}

// The whole way in one window: the user's file, its registration, key events of the window's
// own widgets, and the actions on its bus.
TEST_F(HotKeyToolsTest, inWindowKeys_postTheActionsOfTheEnabledInAppRecords)
{
    HotkeyListEntity set = HotkeyConfiguration::getDefault(OsFamily::windows);
    // These lines rely on positions in the default set: records 4 and 5 must stay the ones on
    // Ctrl+W and Ctrl+E, which the rows below press.
    set.list[4].enable = false; // 生成相似图, Ctrl+W
    set.list[5].inApp = false;  // 局部重绘, Ctrl+E: system-wide
    set.list << item(HotKeyEnum::advanced, {"control", "shift"}, "digit1");
    writeSet(set);
    runTask(HotKeyTools::registerHotkeys());
    QWidget window;
    window.show();

    struct Row {
        const char *what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QList<HotKeyEnum> actions;
    };
    // Modifiers have to match exactly, so Ctrl+Shift+Q isn't taken for Ctrl+Q. In the last row
    // Shift turns the key into an exclamation mark, yet it is matched to the digit1 record.
    const Row rows[] = {
        {"Ctrl+Q", Qt::Key_Q, Qt::ControlModifier, {HotKeyEnum::text2pic}},
        {"Ctrl+Shift+Q: one modifier too many", Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier, {}},
        {"Q alone", Qt::Key_Q, {}, {}},
        {"Escape", Qt::Key_Escape, {}, {HotKeyEnum::close_dialog}},
        {"Ctrl+Alt+Z", Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier, {HotKeyEnum::prompt_generator}},
        {"Ctrl+W: the record is off", Qt::Key_W, Qt::ControlModifier, {}},
        {"Ctrl+E: system-wide, not matched in the window", Qt::Key_E, Qt::ControlModifier, {}},
        {"Ctrl+Shift+!: the key 1", Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier, {HotKeyEnum::advanced}},
    };
    for (const Row &row : rows) {
        QTest::keyClick(window.windowHandle(), row.key, row.modifiers);
        EXPECT_EQ(takeActions(), row.actions) << row.what;
    }

    // The system's service reports the system-wide one.
    service.press(set.list[5].id);
    EXPECT_EQ(takeActions(), QList<HotKeyEnum>{HotKeyEnum::repaint});
}

TEST(HotKeyToolsService, unregisterAll_dropsThisProcessesHotkeysThroughTheService)
{
    HotKeyTools::resetForTests();
    {
        // Kept in a block of its own, not in a fixture, because the service has to go away before
        // the second call.
        RecordingHotkeyService service;
        runTask(HotKeyTools::unregisterAll());
        EXPECT_EQ(service.unregistrations, 1);
    }
    // Without an installed service the built-in one answers; nothing fails.
    runTask(HotKeyTools::unregisterAll());
    HotKeyTools::resetForTests();
}

// What the main window answers a tool window that asks which combinations another program holds:
// the system's service is asked about each combination with a key, system-wide or in-app (a grab
// elsewhere keeps those keys from the window too), registering none; one without a key and one
// that cannot be read are free.
TEST_F(HotKeyToolsTest, theTakenQuestion_probesSystemWideCombinations_andAnswersAFlagForEach)
{
    service.answers.insert(QStringLiteral("k"), HotKeyHold::taken);
    service.answers.insert(QStringLiteral("inApp"), HotKeyHold::taken);
    service.answers.insert(QStringLiteral("keyless"), HotKeyHold::taken);
    const QList<KeyModifier> controlAlt{KeyModifier::control, KeyModifier::alt};
    const QList<HotKey> asked{
        HotKey(KeyCode::keyK, controlAlt, QStringLiteral("k"), HotKeyScope::system),
        HotKey(KeyCode::keyJ, QList<KeyModifier>{KeyModifier::control}, QStringLiteral("j"), HotKeyScope::system),
        HotKey(KeyCode::keyK, controlAlt, QStringLiteral("inApp"), HotKeyScope::inapp),
        HotKey(std::nullopt, controlAlt, QStringLiteral("keyless"), HotKeyScope::system),
    };
    Json question = HotKeyTools::takenQuestion(asked);
    // The appended entry is raw JSON, since a HotKey can't hold a key name outside KeyCode. It
    // reuses the identifier k, which is answered as taken, so its false flag shows that the
    // service wasn't asked.
    question["hotKeys"].push_back(Json{{"keyCode", "keyNope"}, {"modifiers", {"control"}}, {"identifier", "k"}, {"scope", "system"}});
    const Json answer = runTask(HotKeyTools::answerTaken(question));
    // Flags come in the order of the question: k and inApp are taken, j has no prepared answer and
    // counts as free, and the keyless one is free despite its prepared answer.
    EXPECT_EQ(HotKeyTools::takenIn(answer, 5), (QList<bool>{true, false, true, false, false}));
    ASSERT_EQ(service.probed.size(), 3);
    EXPECT_EQ(service.probed[0].key, KeyCode::keyK);
    EXPECT_EQ(service.probed[0].modifiers, controlAlt);
    EXPECT_EQ(service.probed[1].key, KeyCode::keyJ);
    EXPECT_EQ(service.probed[2].identifier, QStringLiteral("inApp"));
    EXPECT_EQ(service.probed[2].modifiers, controlAlt);
    EXPECT_TRUE(service.registered.isEmpty());

    // Anything but flags for each hot key asked about is no answer.
    EXPECT_FALSE(HotKeyTools::takenIn(answer, 4));
    EXPECT_FALSE(HotKeyTools::takenIn(Json(), 0));
    EXPECT_FALSE(HotKeyTools::takenIn(Json{{"taken", {1, 0}}}, 2));
}
