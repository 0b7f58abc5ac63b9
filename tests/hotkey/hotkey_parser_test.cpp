/*
 * Checks how a recorded combination is put into a stored row, how a row is cleared, and which text
 * stands for either one. Converting takes the key and modifiers from the recording and the rest
 * from the row. hotkeyToText1() writes a stored row from its labels, while hotkeyToText2() writes
 * what a recorder holds.
 */
#include "core/json.h"
#include "hotkey/hotkey_parser.h"

#include <gtest/gtest.h>

namespace {

// Labels are fixed to Windows so the expected texts don't change with the host system.
HotkeyItemEntity record(const QStringList &modifiers, const char *key, bool enable = true, bool inApp = true)
{
    return HotkeyItemEntity::newHotkey(modifiers, QStringLiteral("文生图"), enable, inApp, QString::fromLatin1(key),
                                       OsFamily::windows);
}

const QString empty = QString::fromUtf16(HotkeyParser::emptyText);

} // namespace

TEST(HotkeyParser, aRecordedHotKey_becomesTheRowsCombination_withTheRowsIdNameSwitchAndScope)
{
    // Both switches are off here, unlike the helper's defaults, so a conversion that set them to
    // true would show.
    const HotkeyItemEntity row = record({QStringLiteral("control")}, "keyQ", false, false);
    const HotKey recorded(KeyCode::digit1, QList<KeyModifier>{KeyModifier::control, KeyModifier::shift}, row.id);

    const HotkeyItemEntity onWindows = HotkeyParser::convertHotkeyItemEntity(row, recorded, OsFamily::windows);
    EXPECT_EQ(onWindows.toJson(), (Json{{"id", row.id.toStdString()},
                                        {"name", "文生图"},
                                        {"keycode", "digit1"},
                                        {"keycodeLabel", "1"},
                                        {"modifiers", {"control", "shift"}},
                                        {"modifiersLabel", {"Ctrl", "Shift"}},
                                        {"enable", false},
                                        {"inApp", false}}));
    const HotkeyItemEntity onMac = HotkeyParser::convertHotkeyItemEntity(row, recorded, OsFamily::macos);
    EXPECT_EQ(onMac.modifiersLabel, (QStringList{QString::fromUtf16(u"⌃"), QString::fromUtf16(u"⇧")}));

    // Starts from the converted row, so it shows that the new key and modifiers go while the id,
    // name and switches stay.
    const HotkeyItemEntity cleared = HotkeyParser::clearHotkeyItemEntity(onWindows);
    EXPECT_EQ(cleared.toJson(), (Json{{"id", row.id.toStdString()},
                                      {"name", "文生图"},
                                      {"keycode", ""},
                                      {"keycodeLabel", ""},
                                      {"modifiers", Json::array()},
                                      {"modifiersLabel", Json::array()},
                                      {"enable", false},
                                      {"inApp", false}}));
}

TEST(HotkeyParser, rowTexts)
{
    HotkeyItemEntity labelsOnly = record({}, "");
    // Sets the modifier's name but no label; the text is built from labels, so the result is Q and
    // not Ctrl+Q.
    labelsOnly.modifiers = {QStringLiteral("control")};
    labelsOnly.keycodeLabel = QStringLiteral("Q");
    const std::pair<HotkeyItemEntity, QString> cases[] = {
        {record({QStringLiteral("control"), QStringLiteral("alt")}, "keyZ"), QStringLiteral("Ctrl+Alt+Z")},
        {record({}, "escape"), QStringLiteral("esc")},
        {record({}, ""), empty},
        // Names without labels (a hand-edited file): the key's label alone.
        {labelsOnly, QStringLiteral("Q")},
    };
    for (const auto &[item, text] : cases)
        EXPECT_EQ(HotkeyParser::hotkeyToText1(item), text) << item.toJson().dump();
}

TEST(HotkeyParser, recorderTexts)
{
    const QString id = QStringLiteral("id");
    // A HotKey with neither key nor modifiers gives the waiting text, while no HotKey at all
    // stands for a cleared row and gives the empty text. Modifiers without a key are joined with
    // no plus at the end.
    const std::pair<std::optional<HotKey>, QString> cases[] = {
        {HotKey(KeyCode::keyQ, QList<KeyModifier>{KeyModifier::control}, id), QStringLiteral("Ctrl+Q")},
        {HotKey(std::nullopt, QList<KeyModifier>{KeyModifier::control, KeyModifier::alt}, id), QStringLiteral("Ctrl+Alt")},
        {HotKey(KeyCode::escape, std::nullopt, id), QStringLiteral("esc")},
        {HotKey(std::nullopt, std::nullopt, id), QString::fromUtf16(HotkeyParser::waitingText)},
        {std::nullopt, empty},
    };
    for (const auto &[hotKey, text] : cases)
        EXPECT_EQ(HotkeyParser::hotkeyToText2(hotKey, OsFamily::windows), text);
}
