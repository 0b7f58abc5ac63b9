/*
 * Checks how the hot key set is built, stored and repaired: the default set, the names of the
 * actions, and the manager's loading, hint and adding. The fixture gives a test one manager on one
 * JSON file; a test writes the file's bytes, runs initConfig to its end with runTask, then
 * compares the manager's list with the file on disk. As initConfig takes up the file's present
 * content at each call, the table tests run all their rows through a single manager.
 */
#include "core/json.h"
#include "core/json_file.h"
#include "hotkey/hot_key_enum_extension.h"
#include "hotkey/hotkey_configuration.h"
#include "hotkey/hotkey_setting_manager.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

using TestSupport::runTask;

namespace {

// Members are initialised in the order they are declared, so folder must stay before path, and
// path before manager.
struct HotkeySettingManagerTest : testing::Test {
    QString folder = TestSupport::dataDir() + QStringLiteral("/Usr");
    QString path = folder + QStringLiteral("/hotkey_cfg2.json");
    HotkeySettingManager manager{path};

    void SetUp() override { QDir().mkpath(folder); }
    // A failed ASSERT_TRUE returns from write only: the failure is recorded, but the calling test
    // runs on.
    void write(const QByteArray &bytes) { ASSERT_TRUE(JsonFile::writeAtomic(path, bytes)); }
    // A file that can't be opened and an empty file both give an empty array, so a comparison with
    // this is only telling for content that isn't empty.
    QByteArray bytes() const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList names() const
    {
        QStringList list;
        for (const HotkeyItemEntity &item : manager.hotkeyList.list)
            list << item.name;
        return list;
    }
};

// Names only, so the comparison doesn't depend on the ids. The order counts too, because
// QStringList compares position by position.
QStringList defaultNames()
{
    QStringList names;
    for (const HotkeyItemEntity &item : HotkeyConfiguration::getDefault().list)
        names << item.name;
    return names;
}

// The id is made from the key code ("keyA" gives "id-keyA"), so two records on the same key share
// an id. The key label is "X" whatever the key, and the modifier labels are empty: a test that
// looks at labels must set them itself.
Json storedRecord(const char *name, Json modifiers, const char *keycode, bool enable = true)
{
    return Json{{"id", std::string("id-") + keycode}, {"name", name}, {"keycode", keycode}, {"keycodeLabel", "X"},
                {"modifiers", modifiers}, {"modifiersLabel", Json::array()}, {"enable", enable}, {"inApp", true}};
}

} // namespace

TEST(HotkeyConfiguration, theDefaultSet)
{
    const HotkeyListEntity set = HotkeyConfiguration::getDefault(OsFamily::windows);
    // Asserted rather than expected, because the loops below index the list up to 13.
    ASSERT_EQ(set.list.size(), 14);
    const QStringList order = {u"显示/最小化Pixvane(全局)"_qs, u"关闭弹窗"_qs, u"提示生成器"_qs, u"文生图"_qs, u"生成相似图"_qs,
                               u"局部重绘"_qs, u"线稿上色"_qs, u"无损放大"_qs, u"扩图"_qs, u"艺术融合"_qs,
                               u"高清修复"_qs, u"立即生成"_qs, u"引擎列表"_qs, u"高级设置"_qs};
    QSet<QString> ids;
    for (int i = 0; i < 14; ++i) {
        EXPECT_EQ(set.list[i].name, order[i]);
        ids.insert(set.list[i].id);
    }
    // The set drops duplicates, so 14 entries mean 14 different ids.
    EXPECT_EQ(ids.size(), 14);
    const HotkeyItemEntity &focus = set.list[0];
    EXPECT_FALSE(focus.enable);
    EXPECT_FALSE(focus.inApp);
    EXPECT_TRUE(focus.keycode.isEmpty());
    EXPECT_EQ(set.list[1].keycodeLabel, "esc");
    EXPECT_EQ(set.list[2].modifiers, (QStringList{"control", "alt"}));
    EXPECT_EQ(set.list[2].modifiersLabel, (QStringList{"Ctrl", "Alt"}));
    EXPECT_EQ(set.list[2].keycodeLabel, "Z");
    EXPECT_EQ(set.list[3].modifiersLabel, QStringList{"Ctrl"});
    EXPECT_EQ(set.list[3].keycodeLabel, "Q");
    // Items 1 to 10 are on, 11 to 13 are off and without a key; with item 0, checked above, that
    // covers the whole set.
    for (int i = 1; i <= 10; ++i)
        EXPECT_TRUE(set.list[i].enable && set.list[i].inApp) << i;
    for (int i = 11; i < 14; ++i)
        EXPECT_TRUE(!set.list[i].enable && set.list[i].inApp && set.list[i].keycode.isEmpty()) << i;
    // The labels follow the OS family passed in: control and alt read Ctrl and Alt on Windows, ⌃
    // and ⌥ on macOS.
    EXPECT_EQ(HotkeyConfiguration::getDefault(OsFamily::macos).list[2].modifiersLabel, (QStringList{u"⌃"_qs, u"⌥"_qs}));
    // Comparing the dumped text pins down the order of the fields as well as their values.
    EXPECT_EQ(set.list[2].toJson().dump(), "{\"id\":\"" + set.list[2].id.toStdString()
                                                + R"(","name":"提示生成器","keycode":"keyZ","keycodeLabel":"Z","modifiers":["control","alt"],"modifiersLabel":["Ctrl","Alt"],"enable":true,"inApp":true})");
}

TEST(HotKeyEnumExtension, namesOfTheActions)
{
    EXPECT_EQ(HotKeyEnumExtension::getValue(u"提示生成器"_qs), HotKeyEnum::prompt_generator);
    EXPECT_EQ(HotKeyEnumExtension::getValue(u"引擎列表"_qs), HotKeyEnum::engine_list);
    // This name isn't in the default set; the repair test below uses it to mark a set of an
    // earlier version.
    EXPECT_EQ(HotKeyEnumExtension::getValue(u"AI艺术字"_qs), HotKeyEnum::text2pic);
    EXPECT_EQ(HotKeyEnumExtension::actionName(HotKeyEnum::focus_pixvane), u"显示/最小化Pixvane(全局)"_qs);
    EXPECT_EQ(HotKeyEnumExtension::toString(HotKeyEnum::close_dialog), "HotKeyEnum.close_dialog");
    // engine_list is the upper bound, so an enumerator added after it wouldn't be tried here until
    // the bound is moved.
    for (int i = 0; i <= static_cast<int>(HotKeyEnum::engine_list); ++i) {
        const auto action = static_cast<HotKeyEnum>(i);
        EXPECT_EQ(HotKeyEnumExtension::getValue(HotKeyEnumExtension::actionName(action)), action);
    }
}

TEST_F(HotkeySettingManagerTest, firstStart_writesTheDefaultSet)
{
    runTask(manager.initConfig());
    EXPECT_EQ(names(), defaultNames());
    const JsonFile::ReadResult stored = JsonFile::read(path);
    ASSERT_EQ(stored.status, JsonFile::ReadStatus::Ok);
    ASSERT_EQ(stored.value["list"].size(), 14u);
    // The same id in both places shows that the set in memory is the one that was saved, not a
    // second one built for the file.
    EXPECT_EQ(stored.value["list"][0]["id"], manager.hotkeyList.list[0].id.toStdString());
    // The hint joins the modifier labels and the key label of the "提示生成器" record, by default
    // control+alt+keyZ.
    EXPECT_EQ(manager.getHotkeyLabel(), u"按Ctrl+Alt+Z可快捷打开"_qs);
}

// What a start finds in the file, and whether it writes it: only a repair does.
TEST_F(HotkeySettingManagerTest, repairsTheFileOnlyWhenItMust)
{
    const Json custom = Json{{"list", {storedRecord("文生图", {"control"}, "keyA"), storedRecord("关闭弹窗", Json::array(), "escape")}}};
    // One outdated name is enough to have the whole set replaced, though the second record's name
    // is still in use.
    const Json old = Json{{"list", {storedRecord("AI艺术字", {"control"}, "keyA"), storedRecord("文生图", {"control"}, "keyQ")}}};
    Json typed = custom;
    typed["list"].push_back(storedRecord("扩图", {"control"}, "keyS"));
    // Index 2 is the record just appended. Its "enable" is a string instead of a boolean, which
    // costs that record its place in the list but leaves the file as it is.
    typed["list"][2]["enable"] = "true";
    struct Row {
        const char *what;
        QByteArray file;
        bool written;
        QStringList names;
    };
    const Row rows[] = {
        {"an empty list", R"({"list":[]})", true, defaultNames()},
        {"an empty file", "", true, defaultNames()},
        {"a set of an earlier version", QByteArray::fromStdString(old.dump()), true, defaultNames()},
        {"the user's own set", QByteArray::fromStdString(custom.dump()), false, {u"文生图"_qs, u"关闭弹窗"_qs}},
        {"a record with a value of the wrong type", QByteArray::fromStdString(typed.dump()), false,
         {u"文生图"_qs, u"关闭弹窗"_qs}},
        {"a file that is no JSON", R"({"list":[{"id":)", false, defaultNames()},
        {"a list that is no list", R"({"list":"none"})", false, defaultNames()},
    };
    for (const Row &row : rows) {
        write(row.file);
        runTask(manager.initConfig());
        EXPECT_EQ(names(), row.names) << row.what;
        // A repaired file must hold what the manager holds; otherwise the bytes must be exactly
        // those written above, formatting included.
        if (row.written)
            EXPECT_EQ(JsonFile::read(path).value, manager.hotkeyList.toJson()) << row.what;
        else
            EXPECT_EQ(bytes(), row.file) << row.what;
        // Even broken JSON stays where it is: no row may leave a copy moved aside.
        EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("*.bad-*")}).isEmpty()) << row.what;
    }
}

// The whole set takes about 3 KB, and every window reads the file as it starts: a file far longer
// is not read but moved aside, and the built-in set written in its place.
TEST_F(HotkeySettingManagerTest, aFileFarLongerThanAnySet_isMovedAsideUnread_andTheBuiltInSetWritten)
{
    const Json record = storedRecord("文生图", {"control"}, "keyA");
    Json list = Json::array();
    // The <= adds one record more than fit, so the records alone exceed the limit: with a limit of
    // 1000 bytes and records of 300, i runs from 0 to 3 and gives 1200 bytes.
    for (size_t i = 0; i <= HotkeySettingManager::maxFileBytes / record.dump().size(); ++i)
        list.push_back(record);
    const QByteArray huge = QByteArray::fromStdString(Json{{"list", list}}.dump());
    write(huge);
    runTask(manager.initConfig());
    EXPECT_EQ(names(), defaultNames());
    EXPECT_EQ(JsonFile::read(path).value, manager.hotkeyList.toJson());
    const QStringList aside = QDir(folder).entryList({QStringLiteral("hotkey_cfg2.json.bad-*")});
    ASSERT_EQ(aside.size(), 1);
    // The same size as the bytes written means the file was kept whole.
    EXPECT_EQ(QFileInfo(folder + QLatin1Char('/') + aside[0]).size(), huge.size());
}

TEST_F(HotkeySettingManagerTest, anEarlierVersionsSet_isReplacedWithNewIds)
{
    write(QByteArray::fromStdString(Json{{"list", {storedRecord("AI艺术字", {"control"}, "keyA")}}}.dump()));
    runTask(manager.initConfig());
    ASSERT_EQ(manager.hotkeyList.list.size(), 14);
    // The stored id must not turn up in the new set, so nothing of the old record is carried over
    // by id.
    for (const HotkeyItemEntity &item : manager.hotkeyList.list)
        EXPECT_NE(item.id, "id-keyA");
}

TEST_F(HotkeySettingManagerTest, thePromptGeneratorsHint)
{
    struct Row {
        const char *what;
        Json record;
        QString hint;
    };
    Json off = storedRecord("提示生成器", {"control", "alt"}, "keyZ", false);
    Json f1 = storedRecord("提示生成器", Json::array(), "f1");
    f1["keycodeLabel"] = "F1";
    Json ctrlShift = storedRecord("提示生成器", {"control", "shift"}, "keyP");
    ctrlShift["keycodeLabel"] = "P";
    ctrlShift["modifiersLabel"] = {"Ctrl", "Shift"};
    const Row rows[] = {
        {"off", off, QString()},
        {"F1 alone", f1, u"按F1可快捷打开"_qs},
        {"Ctrl+Shift+P", ctrlShift, u"按Ctrl+Shift+P可快捷打开"_qs},
        {"no prompt generator record", storedRecord("文生图", {"control"}, "keyQ"), QString()},
    };
    // One manager serves all rows, so a hint left over from the row before would show: the last
    // row expects none right after Ctrl+Shift+P.
    for (const Row &row : rows) {
        write(QByteArray::fromStdString(Json{{"list", {row.record}}}.dump()));
        runTask(manager.initConfig());
        EXPECT_EQ(manager.getHotkeyLabel(), row.hint) << row.what;
        EXPECT_EQ(manager.getHotKeyisEnable(), !row.hint.isEmpty()) << row.what;
    }
}

TEST_F(HotkeySettingManagerTest, add_replacesTheRecordOfItsIdInPlace_orPutsANewOneFirst)
{
    runTask(manager.initConfig());
    // A copy that keeps its id, which is how add finds the record to replace.
    HotkeyItemEntity changed = manager.hotkeyList.list[3];
    changed.keycode = QStringLiteral("keyY");
    EXPECT_TRUE(runTask(manager.add(changed)));
    EXPECT_EQ(manager.hotkeyList.list[3].keycode, "keyY");
    // The name already exists in the set, but the id is new, so add treats it as another record
    // and the list grows from 14 to 15.
    const HotkeyItemEntity fresh = HotkeyItemEntity::newHotkey({}, u"文生图"_qs, true, true, QStringLiteral("keyK"));
    EXPECT_TRUE(runTask(manager.add(fresh)));
    EXPECT_EQ(manager.hotkeyList.list.size(), 15);
    EXPECT_EQ(manager.hotkeyList.list.first().id, fresh.id);
    // A second manager on the same path sees only what add saved to the file.
    HotkeySettingManager other(path);
    runTask(other.initConfig());
    EXPECT_EQ(other.hotkeyList.list.first().id, fresh.id);
    // The changed record moved from 3 to 4, because the new one was put in front.
    EXPECT_EQ(other.hotkeyList.list[4].keycode, "keyY");
}
