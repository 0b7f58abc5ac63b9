/*
 * Drives the bloc behind the hot key window with events and checks its state, the steps it causes
 * and the file on disk. A typical test lays a set down with writeSet, builds the bloc with start
 * and then sends events; edits go to the copy in state().hotkeyData and reach the file through
 * SaveHotkeyEvent. Toasts, questions, registrations and closing land as text in one list, which
 * takeSteps hands over and empties. An exact comparison with that list therefore also shows that
 * nothing else happened, provided earlier steps were taken out first. A question stays open until
 * confirm accepts it.
 */
#include "hotkey_window_fixture.h"

#include "core/global_events.h"
#include "core/event_bus.h"
#include "core/json.h"
#include "core/sp.h"
#include "core/sp_keys.h"
#include "hotkey/hotkey_configuration.h"
#include "hotkey/hotkey_parser.h"
#include "support/test_gate.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>

namespace {

// Names tell which actions a set holds even when its rows were built anew; ids cannot, since a
// rebuilt built-in set has other ids.
QStringList namesOf(const HotkeyListEntity &set)
{
    QStringList names;
    for (const HotkeyItemEntity &item : set.list)
        names << item.name;
    return names;
}

// Ids in row order: an equal list means the same rows in the same places, but says nothing about
// their keys or switches.
QStringList idsOf(const HotkeyListEntity &set)
{
    QStringList ids;
    for (const HotkeyItemEntity &item : set.list)
        ids << item.id;
    return ids;
}

// Reads the stored flag rather than the bloc's state. A flag that was never written counts as not
// editing.
bool editing()
{
    return SP::get<bool>(QString::fromLatin1(SpKeys::isHotkeyEdit), false);
}

// Builds what the recorder would hand over for this row: the hot key carries the row's id, and its
// scope follows the row's inApp.
HotKey combination(const HotkeyItemEntity &row, QList<KeyModifier> modifiers, KeyCode key)
{
    return HotKey(key, std::move(modifiers), row.id, row.inApp ? HotKeyScope::inapp : HotKeyScope::system);
}

} // namespace

TEST_F(HotkeyWindowTest, startsWithACopyOfTheSavedSet_andTellsTheUsageLog)
{
    writeSet(HotkeyConfiguration::getDefault());
    start();
    EXPECT_EQ(state().viewStat, ViewStat::INITED);
    EXPECT_EQ(idsOf(state().hotkeyData), idsOf(saved));
    EXPECT_FALSE(state().changed);
    EXPECT_EQ(state().selectedIndex, -1);
    // Opening logs the selection and does nothing else; in particular the bloc registers no hot
    // keys here.
    EXPECT_EQ(takeSteps(), QStringList{QStringLiteral("log:select_hotkey:")});
    // The window edits a copy: the set the registration uses stays as it was read.
    send(SwitchHotkeyEvent{text2picRow});
    EXPECT_TRUE(store->hotkeyList.list[text2picRow].enable);
}

// A file the window cannot use leaves it with the built-in set to look at and save, never with a
// loading view for ever; the file stays as it is until the user saves.
TEST_F(HotkeyWindowTest, withoutAUsableFile_theBuiltInSetShows_unsaved)
{
    // The last case is sound JSON with a single bad field, enable as a string instead of a
    // boolean. That one field makes the whole file unusable, so the built-in set shows rather than
    // a list of one row.
    const std::pair<const char *, QByteArray> files[] = {
        {"missing", {}},
        {"empty", ""},
        {"an empty object", "{}"},
        {"an empty list", R"({"list":[]})"},
        {"not JSON", "{\"list\":[{\"id\""},
        {"a value of the wrong type", R"({"list":[{"id":"a","name":"文生图","enable":"true"}]})"},
    };
    // Compared by name, because the set the bloc falls back to is built separately and has ids of
    // its own.
    const QStringList defaults = namesOf(HotkeyConfiguration::getDefault());
    for (const auto &[name, bytes] : files) {
        SCOPED_TRACE(name);
        // The file of the case before must go first, or "missing" would not be missing.
        QFile::remove(path);
        if (std::string(name) != "missing")
            writeBytes(bytes);
        start();
        EXPECT_EQ(state().viewStat, ViewStat::INITED);
        EXPECT_EQ(namesOf(state().hotkeyData), defaults);
        EXPECT_FALSE(state().changed);
        EXPECT_EQ(fileBytes(), bytes);
        // A null and an empty QByteArray compare equal, so the bytes alone cannot tell a missing
        // file from an empty one that was created by opening the window.
        EXPECT_EQ(QFile::exists(path), std::string(name) != "missing");
        // The bloc ends before the next file is laid down, and its steps are dropped after that,
        // so whatever it recorded until its end stays out of the next case.
        bloc.reset();
        takeSteps();
    }

    // Saving the set after a change replaces the damaged file.
    writeBytes("{\"list\":[{\"id\"");
    start();
    // The two switches mark the set as changed and leave the row off again. The row has no key,
    // and a save with it on would be refused.
    send(SwitchHotkeyEvent{generateRow});
    send(SwitchHotkeyEvent{generateRow});
    send(SaveHotkeyEvent{});
    EXPECT_EQ(namesOf(storedSet()), defaults);
    EXPECT_TRUE(takeSteps().contains(QStringLiteral("close")));
}

TEST_F(HotkeyWindowTest, editingARow_dropsTheWindowsHotKeys_andEndingItDoesNotBringThemBack)
{
    writeSet(HotkeyConfiguration::getDefault());
    start();
    takeSteps();

    // A click on an unselected row selects it for editing; a second click on the same row ends the
    // editing.
    send(ClickHotkeyItemEvent{similarRow});
    EXPECT_EQ(state().selectedIndex, similarRow);
    EXPECT_TRUE(editing());
    EXPECT_EQ(takeSteps(), QStringList{QStringLiteral("unregister")});

    // Going straight to another row moves the editing there, with no click needed to end the first
    // one.
    send(ClickHotkeyItemEvent{promptRow});
    EXPECT_EQ(state().selectedIndex, promptRow);

    send(ClickHotkeyItemEvent{promptRow});
    EXPECT_EQ(state().selectedIndex, -1);
    EXPECT_FALSE(editing());
    // Covers both clicks on the prompt row, since the steps were last taken before them.
    EXPECT_FALSE(takeSteps().contains(QStringLiteral("register")));
}

// checkRepeat works on a set and a row alone, so these cases need no window, store or file.
TEST(HotkeySettingBlocRules, checkRepeat)
{
    // The rows share one name and are in-app; they differ by modifiers, key, switch and system.
    // The system is fixed to Windows unless a case names another, so the result does not depend on
    // where the test runs.
    auto row = [](const QStringList &modifiers, const char *key, bool enable = true, OsFamily os = OsFamily::windows) {
        return HotkeyItemEntity::newHotkey(modifiers, QStringLiteral("文生图"), enable, true, QString::fromLatin1(key), os);
    };
    const QStringList ctrl{QStringLiteral("control")};
    const QStringList ctrlAlt{QStringLiteral("control"), QStringLiteral("alt")};
    const QStringList altCtrl{QStringLiteral("alt"), QStringLiteral("control")};
    struct Case {
        const char *name;
        QList<HotkeyItemEntity> rows;
        HotkeyItemEntity record;
        int index;
        // The other rows that hold the combination in ascending order, then the edited row last;
        // empty when no other row holds it.
        QList<int> conflicts;
    };
    // With Ctrl+Q on rows 0 and 2 and row 1 being edited, the answer is {0, 2, 1}. The switch
    // plays no part: a row that is off still conflicts. The edited row is skipped, so recording
    // its own Ctrl+W again gives {}. Modifiers are compared in their stored order, so alt, control
    // does not match control, alt, and a row made for macOS does not match one made for Windows.
    const Case cases[] = {
        {"another row holds it", {row(ctrl, "keyQ"), row(ctrl, "keyW")}, row(ctrl, "keyQ"), 1, {0, 1}},
        {"a switched-off row holds it", {row(ctrl, "keyW"), row(ctrl, "keyQ", false)}, row(ctrl, "keyQ"), 0, {1, 0}},
        {"every other row that holds it", {row(ctrl, "keyQ"), row({}, "escape"), row(ctrl, "keyQ")}, row(ctrl, "keyQ"), 1, {0, 2, 1}},
        {"the edited row itself", {row(ctrl, "keyQ"), row(ctrl, "keyW")}, row(ctrl, "keyW"), 1, {}},
        {"a key without modifiers", {row({}, "escape"), row(ctrl, "keyW")}, row({}, "escape"), 1, {0, 1}},
        {"another modifier", {row(ctrl, "keyQ"), row({}, "keyW")}, row(ctrlAlt, "keyQ"), 1, {}},
        {"the same modifiers stored in another order", {row(altCtrl, "keyQ"), row({}, "")}, row(ctrlAlt, "keyQ"), 1, {}},
        {"rows made on another system", {row(ctrl, "keyW", true, OsFamily::macos), row(ctrl, "keyW", true, OsFamily::macos), row({}, "")},
         row(ctrl, "keyW"), 2, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HotkeyListEntity set;
        set.list = c.rows;
        EXPECT_EQ(HotkeySettingBloc::checkRepeat(set, c.record, c.index), c.conflicts);
    }
}

TEST_F(HotkeyWindowTest, aCombinationAnotherRowHolds_marksBothRows_keepsTheCopy_andSaveRefusesIt)
{
    writeSet(HotkeyConfiguration::getDefault());
    start();
    send(ClickHotkeyItemEvent{similarRow});
    takeSteps();
    const HotkeyItemEntity similar = state().hotkeyData.list[similarRow];

    // Ctrl+Q belongs to the text2pic row in the built-in set. The event carries the combination,
    // the row as it was when editing began, and the row's index.
    send(SetHotkeyEvent{combination(similar, {KeyModifier::control}, KeyCode::keyQ), similar, similarRow});
    EXPECT_EQ(state().conflictIndexes, (QList<int>{text2picRow, similarRow}));
    // The whole row is compared: a refused combination must not leave a new key, label or switch
    // behind.
    EXPECT_EQ(state().hotkeyData.list[similarRow], similar);
    EXPECT_FALSE(state().changed);
    EXPECT_EQ(state().selectedIndex, similarRow);
    // The copy itself holds no duplicate here, since the combination was not taken into it. Save
    // refuses because of the conflict still marked.
    send(SaveHotkeyEvent{});
    EXPECT_EQ(takeSteps(), QStringList{QStringLiteral("toast:保存失败，快捷键重复")});
    EXPECT_EQ(idsOf(storedSet()), idsOf(saved));

    // A free combination: taken, and the marks go.
    send(SetHotkeyEvent{combination(similar, {KeyModifier::control, KeyModifier::shift}, KeyCode::keyW), similar, similarRow});
    // Taking a free combination clears the marks on both rows, not just on the edited one.
    EXPECT_TRUE(state().conflictIndexes.isEmpty());
    EXPECT_TRUE(state().changed);
    EXPECT_EQ(HotkeyParser::hotkeyToText1(state().hotkeyData.list[similarRow]), QStringLiteral("Ctrl+Shift+W"));

    // Another conflict, then a click on the row: the marks go with the editing.
    send(SetHotkeyEvent{combination(similar, {}, KeyCode::escape), similar, similarRow});
    // Escape without modifiers is the close row's combination, so a bare key conflicts just as one
    // with modifiers does.
    EXPECT_EQ(state().conflictIndexes, (QList<int>{closeRow, similarRow}));
    send(ClickHotkeyItemEvent{similarRow});
    EXPECT_TRUE(state().conflictIndexes.isEmpty());
}

// A combination recorded is meant to act: the row's switch comes on, also for a row that was off
// when its editing began and for one switched off since. Clearing the row leaves the switch be.
TEST_F(HotkeyWindowTest, aRecordedCombination_switchesTheRowOn_andAClearLeavesTheSwitch)
{
    writeSet(HotkeyConfiguration::getDefault());
    start();
    // The test means something only if the built-in set has this row off.
    ASSERT_FALSE(state().hotkeyData.list[generateRow].enable);
    send(ClickHotkeyItemEvent{generateRow});
    EXPECT_FALSE(state().recorded);
    const HotkeyItemEntity generate = state().hotkeyData.list[generateRow];
    send(SetHotkeyEvent{combination(generate, {KeyModifier::control}, KeyCode::keyG), generate, generateRow});
    EXPECT_TRUE(state().hotkeyData.list[generateRow].enable);
    EXPECT_EQ(state().hotkeyData.list[generateRow].keycode, QStringLiteral("keyG"));
    EXPECT_TRUE(state().recorded);
    // A new editing asks for keys again.
    send(ClickHotkeyItemEvent{generateRow});
    // The click before ended the editing and this one begins another on the same row; recorded
    // goes back to false although the key stays.
    send(ClickHotkeyItemEvent{generateRow});
    EXPECT_FALSE(state().recorded);

    send(ClickHotkeyItemEvent{text2picRow});
    // The recorder was made with the row as it was when the editing started.
    const HotkeyItemEntity asStarted = state().hotkeyData.list[text2picRow];
    // The row in the copy is now off while asStarted still says on.
    send(SwitchHotkeyEvent{text2picRow});
    send(SetHotkeyEvent{combination(asStarted, {KeyModifier::alt}, KeyCode::keyQ), asStarted, text2picRow});
    HotkeyItemEntity now = state().hotkeyData.list[text2picRow];
    EXPECT_TRUE(now.enable);
    EXPECT_EQ(now.modifiers, QStringList{QStringLiteral("alt")});
    // The row is given a new combination but remains the same row, so its id must survive.
    EXPECT_EQ(now.id, asStarted.id);

    send(SwitchHotkeyEvent{text2picRow});
    // No combination means clear. asStarted says on and the copy says off; the row staying off
    // shows that the switch comes from the copy as it is now, not from the row the recorder was
    // made with.
    send(SetHotkeyEvent{std::nullopt, asStarted, text2picRow});
    now = state().hotkeyData.list[text2picRow];
    EXPECT_FALSE(now.enable);
    EXPECT_TRUE(now.keycode.isEmpty());
}

namespace {

// The built-in set with two system-wide rows: the focus row on Ctrl+Alt+K and the prompt
// generator on Ctrl+Alt+Z.
HotkeyListEntity systemWideSet()
{
    HotkeyListEntity set = HotkeyConfiguration::getDefault();
    const QStringList controlAlt{QStringLiteral("control"), QStringLiteral("alt")};
    for (const auto &[row, key] : {std::pair{0, "keyK"}, std::pair{2, "keyZ"}}) {
        HotkeyItemEntity &item = set.list[row];
        const QString id = item.id;
        // The two flags are enable and inApp: the row is on and system-wide.
        item = HotkeyItemEntity::newHotkey(controlAlt, item.name, true, false, QString::fromLatin1(key));
        // newHotkey makes a whole new entity, so the id is put back and the set keeps the rows'
        // identities.
        item.id = id;
    }
    return set;
}

} // namespace

// Another program holding a combination system-wide: its row is marked as the window opens and as
// such a combination is recorded, an in-app row as a system-wide one (the grab keeps the keys from
// the window too); a row without a key is never asked about, and an answer that comes back after
// the row took another combination marks nothing.
TEST_F(HotkeyWindowTest, combinationsAnotherProgramHolds_areMarkedAsTheWindowOpens_andAsTheyAreRecorded)
{
    writeSet(systemWideSet());
    // K is on row 0 from the start, J and L are recorded later; Z, on the prompt row, is free.
    const QList<KeyCode> heldElsewhere{KeyCode::keyK, KeyCode::keyJ, KeyCode::keyL};
    QStringList asked;
    TestGate gate;
    bool holding = false;
    takenElsewhere = [&](QList<HotKey> hotKeys) -> QCoro::Task<QList<bool>> {
        QList<bool> taken;
        for (const HotKey &hotKey : hotKeys) {
            // Noted before any waiting, so asked shows a question as soon as it is put, even while
            // its answer is held back.
            asked << hotKey.toString();
            // Needs a hot key with a key, which holds because keyless rows are not asked about.
            taken << heldElsewhere.contains(*hotKey.keyCode);
        }
        // Held answers come back when the gate names their first combination.
        while (holding && gate.word() != hotKeys.first().toString())
            co_await gate.pass();
        co_return taken;
    };
    start();
    // Every row with a key, in-app ones included; the keyless rows (generate and after) are not.
    ASSERT_EQ(asked.size(), generateRow);
    EXPECT_EQ(asked[0], QStringLiteral("Ctrl+AltK"));
    EXPECT_EQ(asked[promptRow], QStringLiteral("Ctrl+AltZ"));
    EXPECT_EQ(asked[text2picRow], QStringLiteral("CtrlQ"));
    EXPECT_EQ(state().takenIndexes, QList<int>{0});

    send(ClickHotkeyItemEvent{promptRow});
    const HotkeyItemEntity prompt = state().hotkeyData.list[promptRow];
    send(SetHotkeyEvent{combination(prompt, {KeyModifier::control, KeyModifier::alt}, KeyCode::keyJ), prompt, promptRow});
    // A combination held elsewhere is marked, and the mark joins that of row 0 instead of
    // replacing it.
    EXPECT_EQ(state().takenIndexes, (QList<int>{0, promptRow}));
    // P is free, so the prompt row's mark goes while row 0 keeps its own.
    send(SetHotkeyEvent{combination(prompt, {KeyModifier::control, KeyModifier::alt}, KeyCode::keyP), prompt, promptRow});
    EXPECT_EQ(state().takenIndexes, QList<int>{0});

    asked.clear();
    send(ClickHotkeyItemEvent{text2picRow});
    const HotkeyItemEntity text2pic = state().hotkeyData.list[text2picRow];
    ASSERT_TRUE(text2pic.inApp);
    send(SetHotkeyEvent{combination(text2pic, {KeyModifier::control, KeyModifier::alt}, KeyCode::keyL), text2pic, text2picRow});
    EXPECT_TRUE(state().conflictIndexes.isEmpty());
    // Recording asks about the new combination alone, not about the whole set again.
    EXPECT_EQ(asked, QStringList{QStringLiteral("Ctrl+AltL")});
    EXPECT_EQ(state().takenIndexes, (QList<int>{0, text2picRow}));

    // J recorded, then P; P's answer comes first, J's late one is about a combination gone.
    holding = true;
    send(ClickHotkeyItemEvent{promptRow});
    send(SetHotkeyEvent{combination(prompt, {KeyModifier::control, KeyModifier::alt}, KeyCode::keyJ), prompt, promptRow});
    send(SetHotkeyEvent{combination(prompt, {KeyModifier::control, KeyModifier::alt}, KeyCode::keyP), prompt, promptRow});
    gate.open(QStringLiteral("Ctrl+AltP"));
    settle();
    gate.open(QStringLiteral("Ctrl+AltJ"));
    settle();
    // J is on the held list, so its late answer says taken. The prompt row holds P by then, and
    // marking it would blame the wrong combination.
    EXPECT_EQ(state().takenIndexes, (QList<int>{0, text2picRow}));
    holding = false;

    // A cleared row holds nothing.
    send(ClickHotkeyItemEvent{0});
    // Clearing takes row 0's mark off without touching the one on the text2pic row.
    send(SetHotkeyEvent{std::nullopt, state().hotkeyData.list[0], 0});
    EXPECT_EQ(state().takenIndexes, QList<int>{text2picRow});
}

TEST_F(HotkeyWindowTest, save_writesTheSet_tellsTheMainWindow_andClosesOnceTheUsageEventIsOut)
{
    writeSet(HotkeyConfiguration::getDefault());
    start();
    send(ClickHotkeyItemEvent{promptRow});
    const HotkeyItemEntity prompt = state().hotkeyData.list[promptRow];
    send(SetHotkeyEvent{combination(prompt, {KeyModifier::control, KeyModifier::alt}, KeyCode::keyP), prompt, promptRow});
    takeSteps();

    send(SaveHotkeyEvent{});
    // The order counts: closing comes last, after the main window was told and the usage event was
    // logged.
    EXPECT_EQ(takeSteps(), (QStringList{QStringLiteral("toast:保存成功"), QStringLiteral("tell:hotkey_update"),
                                        QStringLiteral("log:use_hotkey:success"), QStringLiteral("close")}));
    const HotkeyListEntity written = storedSet();
    EXPECT_EQ(idsOf(written), idsOf(saved));
    EXPECT_EQ(written.list[promptRow].keycode, QStringLiteral("keyP"));
    // The labels are written along with the modifiers: control and alt become Ctrl and Alt.
    EXPECT_EQ(written.list[promptRow].modifiersLabel, (QStringList{QStringLiteral("Ctrl"), QStringLiteral("Alt")}));
    // The store has taken over the saved set too, so its label names the new combination without
    // reading the file again.
    EXPECT_EQ(store->getHotkeyLabel(), QStringLiteral("按Ctrl+Alt+P可快捷打开"));
    EXPECT_FALSE(state().changed);
    EXPECT_EQ(state().selectedIndex, -1);
}

TEST_F(HotkeyWindowTest, aSwitchToggledAndBack_isStillAChange_andSaveWritesTheSameSet)
{
    writeSet(HotkeyConfiguration::getDefault());
    start();
    const QByteArray before = fileBytes();
    send(SwitchHotkeyEvent{text2picRow});
    send(SwitchHotkeyEvent{text2picRow});
    // The flag records that an edit took place; it is not worked out by comparing the copy with
    // the saved set.
    EXPECT_TRUE(state().changed);
    send(SaveHotkeyEvent{});
    EXPECT_EQ(fileBytes(), before);
    // Equal bytes would also result from writing nothing; the close step shows that the save went
    // through.
    EXPECT_TRUE(takeSteps().contains(QStringLiteral("close")));
}

TEST_F(HotkeyWindowTest, saveRefusals_writeNothing_andKeepTheWindow)
{
    struct Case {
        const char *name;
        // Leaves the copy changed and in a condition that Save must turn down.
        std::function<void()> edit;
        QStringList steps;
    };
    const Case cases[] = {
        {"rows switched on without a key",
         [this] {
             // Three keyless rows are switched on, yet the refusal is a single toast.
             for (const int row : {generateRow, generateRow + 1, generateRow + 2})
                 send(SwitchHotkeyEvent{row});
         },
         {QStringLiteral("toast:请设置快捷键后保存")}},
        {"a row cleared while it is on",
         [this] {
             const HotkeyItemEntity row = state().hotkeyData.list[text2picRow];
             send(SetHotkeyEvent{std::nullopt, row, text2picRow});
         },
         {QStringLiteral("toast:请设置快捷键后保存")}},
        {"a file that cannot be written",
         [this] {
             send(SwitchHotkeyEvent{text2picRow});
             // The folders in this path do not exist, so opening the file for writing fails.
             // Unlike the two refusals above, this failure is also logged as a use.
             store->setFilePath(TestSupport::dataDir() + QStringLiteral("/missing/deeper/hotkey_cfg2.json"));
         },
         {QStringLiteral("toast:保存失败，请重试"), QStringLiteral("log:use_hotkey:fail")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeSet(HotkeyConfiguration::getDefault());
        // The store keeps its path after the bloc is gone, so each case sets it again in case
        // another moved it.
        store->setFilePath(path);
        const QByteArray before = fileBytes();
        start();
        c.edit();
        takeSteps();
        send(SaveHotkeyEvent{});
        EXPECT_EQ(takeSteps(), c.steps);
        // The edits stay unsaved in the window, so the user can correct them and save again.
        EXPECT_TRUE(state().changed);
        EXPECT_EQ(fileBytes(), before);
        bloc.reset();
    }
}

TEST_F(HotkeyWindowTest, cancel_closesAtOnceWithoutChanges_andAsksFirstWithThem)
{
    writeSet(HotkeyConfiguration::getDefault());
    start();
    takeSteps();
    send(CancelHotkeyEvent{});
    EXPECT_EQ(takeSteps(), QStringList{QStringLiteral("close")});

    // The close before was only recorded as a step, so the same bloc goes on taking events.
    send(SwitchHotkeyEvent{text2picRow});
    send(CancelHotkeyEvent{});
    EXPECT_EQ(takeSteps(), QStringList{QStringLiteral("ask:close")});
    confirm();
    EXPECT_EQ(takeSteps(), QStringList{QStringLiteral("close")});
    EXPECT_EQ(idsOf(storedSet()), idsOf(saved));
    // The ids would match even if the switch had been saved; this line shows that it was not.
    EXPECT_TRUE(storedSet().list[text2picRow].enable);
}

TEST_F(HotkeyWindowTest, restore_asksFirst_thenShowsTheBuiltInSetUnsaved_andBringsTheWindowsHotKeysBack)
{
    HotkeyListEntity custom = HotkeyConfiguration::getDefault();
    // One difference from the built-in set, so that a restore can be told from a set left as it
    // was.
    custom.list[text2picRow].enable = false;
    writeSet(custom);
    start();
    send(ClickHotkeyItemEvent{similarRow});
    takeSteps();

    send(RestoreHotkeyEvent{});
    EXPECT_EQ(takeSteps(), QStringList{QStringLiteral("ask:restore")});
    // Until the question is confirmed the copy still holds the saved rows.
    EXPECT_EQ(idsOf(state().hotkeyData), idsOf(saved));
    confirm();
    // The unregister caused by the click was taken out earlier, so this one belongs to the
    // restore: the old hot keys go before the forced registration.
    EXPECT_EQ(takeSteps(), (QStringList{QStringLiteral("unregister"), QStringLiteral("register:force")}));
    EXPECT_EQ(namesOf(state().hotkeyData), namesOf(custom));
    EXPECT_TRUE(state().hotkeyData.list[text2picRow].enable);
    // Restored rows are new rows with new ids, even where name and combination are the same as
    // before.
    for (const QString &id : idsOf(state().hotkeyData))
        EXPECT_FALSE(idsOf(saved).contains(id));
    EXPECT_TRUE(state().changed);
    EXPECT_EQ(state().selectedIndex, -1);
    EXPECT_FALSE(storedSet().list[text2picRow].enable);

    // The defaults are unsaved: leaving asks, and confirming keeps the old set.
    send(CancelHotkeyEvent{});
    EXPECT_EQ(takeSteps(), QStringList{QStringLiteral("ask:close")});
    confirm();
    EXPECT_EQ(takeSteps(), QStringList{QStringLiteral("close")});
    EXPECT_EQ(idsOf(storedSet()), idsOf(custom));
}

TEST_F(HotkeyWindowTest, theCloseHotKey_closesAsCancelDoes_onlyOnceTheMainWindowAgrees)
{
    writeSet(HotkeyConfiguration::getDefault());
    start();
    takeSteps();

    // With no answer from the main window the request ends there: neither a question nor a close
    // follows.
    closeAnswer.clear();
    sendEvent(CloseSubWindow{});
    settle();
    EXPECT_EQ(takeSteps(), QStringList{QStringLiteral("askClose:70")});

    // The answer that agrees is this window's own id. From there the path is that of Cancel, so
    // the unsaved switch leads to the question instead of a close.
    closeAnswer = QStringLiteral("70");
    send(SwitchHotkeyEvent{text2picRow});
    sendEvent(CloseSubWindow{});
    settle();
    EXPECT_EQ(takeSteps(), (QStringList{QStringLiteral("askClose:70"), QStringLiteral("ask:close")}));

    // The close hot key itself arrives as an action on the bus.
    send(SwitchHotkeyEvent{text2picRow});
    // Switching back does not clear the changed flag, so it takes a fresh bloc to see the close
    // without a question.
    bloc.reset();
    start();
    takeSteps();
    sendEvent(OnHotkeyEvent{HotKeyEnum::close_dialog});
    settle();
    EXPECT_EQ(takeSteps(), (QStringList{QStringLiteral("askClose:70"), QStringLiteral("close")}));
}

TEST_F(HotkeyWindowTest, callsFromOtherWindows_actOnlyWhenAddressedToThisOne)
{
    writeSet(HotkeyConfiguration::getDefault());
    start();
    takeSteps();
    // Window 50 is another window, and the focus call after it carries no arguments at all. Both
    // are ignored; a call without an id is not taken as meant for everyone.
    sendEvent(OnMultiWindowEvent{0, QStringLiteral("change_lang"), Json{{"windowId", 50}, {"lang", "en_US"}}});
    sendEvent(OnMultiWindowEvent{0, QStringLiteral("sub_window_focus"), std::nullopt});
    settle();
    EXPECT_TRUE(takeSteps().isEmpty());

    sendEvent(OnMultiWindowEvent{0, QStringLiteral("change_lang"), Json{{"windowId", 70}, {"lang", "en_US"}}});
    sendEvent(OnMultiWindowEvent{0, QStringLiteral("sub_window_focus"), Json{{"windowId", 70}}});
    settle();
    EXPECT_EQ(takeSteps(), (QStringList{QStringLiteral("lang:en_US"), QStringLiteral("focus")}));
}
