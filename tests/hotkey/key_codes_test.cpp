/*
 * Checks the tables that tie key codes, their names, their labels and Qt's key events together.
 * Names must survive the way from key code to text and back, as the settings file stores them;
 * labels are what a user sees and depend on the OS family. The last test goes the other way, from
 * a Qt key with its modifiers and native key to a key code. All the functions are called
 * statically, without a window or an event loop, so the tests don't depend on each other's order.
 */
#include "platform/key_code_parser.h"
#include "platform/key_modifier_parser.h"
#include "platform/logical_keyboard.h"

#include <QSet>

#include <gtest/gtest.h>

#include <stdexcept>

TEST(KeyCodeParser, everyKeyCodeHasAUniqueNameThatParsesBack)
{
    QSet<QString> names;
    // The cast relies on key codes running from 0 to count - 1 without gaps.
    for (int i = 0; i < KeyCodes::count; ++i) {
        const auto key = static_cast<KeyCode>(i);
        const QString name = KeyCodes::name(key);
        names.insert(name);
        EXPECT_EQ(KeyCodeParser::parse(name), key) << name.toStdString();
        // Ids are the key code plus one: the first key code, 0, has id 1, so no key has the id 0.
        EXPECT_EQ(KeyCodeParser::logicalKey(key).id, quint32(i + 1));
    }
    // Two key codes with the same name would leave the set smaller than count.
    EXPECT_EQ(names.size(), KeyCodes::count);
    // The enumerator carries an underscore because delete is a C++ keyword; the name doesn't.
    EXPECT_EQ(KeyCodes::name(KeyCode::delete_), "delete");
    EXPECT_EQ(KeyCodes::name(KeyCode::control), "control");
}

TEST(KeyCodeParser, parse_takesOnlyExactValueNames)
{
    EXPECT_EQ(KeyCodeParser::parse(QStringLiteral("keyQ")), KeyCode::keyQ);
    // Wrong case at either end, a label instead of a name, an empty string and a qualified name:
    // none is accepted or guessed at.
    for (const char *wrong : {"KeyQ", "keyq", "Q", "", "KeyCode.keyQ"})
        EXPECT_THROW(KeyCodeParser::parse(QString::fromLatin1(wrong)), std::invalid_argument) << wrong;
    // "Ctrl" is a label; the name of the modifier is "control".
    EXPECT_THROW(KeyModifierParser::parse(QStringLiteral("Ctrl")), std::invalid_argument);
    // Asking for the label of an unknown name throws too, instead of giving an empty label.
    EXPECT_THROW(KeyCodeParser::parseKeyLabel(QStringLiteral("keyQQ")), std::invalid_argument);
}

TEST(KeyCodeParser, labels_onWindowsAndLinux_andOnMacOS)
{
    struct Row {
        KeyCode key;
        const char16_t *other;
        const char16_t *mac;
    };
    // The sided keys don't all follow their plain ones: controlLeft and altRight show the symbol
    // on every system, while control and alt read Ctrl and Alt outside macOS. metaLeft and
    // shiftRight do use the text there.
    const Row rows[] = {
        {KeyCode::keyZ, u"Z", u"Z"},           {KeyCode::digit0, u"0", u"0"},
        {KeyCode::digit1, u"1", u"1"},         {KeyCode::f12, u"F12", u"F12"},
        {KeyCode::escape, u"esc", u"esc"},     {KeyCode::backspace, u"Back", u"Back"},
        {KeyCode::delete_, u"⌫", u"⌫"},        {KeyCode::space, u"␣", u"␣"},
        {KeyCode::quote, u"\"", u"\""},        {KeyCode::backquote, u"`", u"`"},
        {KeyCode::pageUp, u"⇞", u"⇞"},         {KeyCode::arrowLeft, u"←", u"←"},
        {KeyCode::controlLeft, u"⌃", u"⌃"},    {KeyCode::altRight, u"⌥", u"⌥"},
        {KeyCode::control, u"Ctrl", u"⌃"},     {KeyCode::alt, u"Alt", u"⌥"},
        {KeyCode::meta, u"Win", u"⌘"},         {KeyCode::metaLeft, u"Win", u"⌘"},
        {KeyCode::shiftRight, u"Shift", u"⇧"}, {KeyCode::capsLock, u"Caps", u"⇪"},
        {KeyCode::fn, u"fn", u"fn"},
    };
    for (const Row &row : rows) {
        const std::string name = KeyCodes::name(row.key).toStdString();
        EXPECT_EQ(KeyCodeParser::keyLabel(row.key, OsFamily::windows), QString::fromUtf16(row.other)) << name;
        // The `other` family shares the Windows labels, so one column serves both.
        EXPECT_EQ(KeyCodeParser::keyLabel(row.key, OsFamily::other), QString::fromUtf16(row.other)) << name;
        EXPECT_EQ(KeyCodeParser::keyLabel(row.key, OsFamily::macos), QString::fromUtf16(row.mac)) << name;
    }
}

TEST(KeyCodeParser, aKeyWithoutTableEntry_takesItsLogicalKeysLabel)
{
    EXPECT_EQ(KeyCodeParser::keyLabel(KeyCode::f13), "F13");
    EXPECT_EQ(KeyCodeParser::keyLabel(KeyCode::f13), KeyCodeParser::logicalKey(KeyCode::f13).label);
    // No key of Qt: the name stands in.
    EXPECT_EQ(KeyCodeParser::keyLabel(KeyCode::gameButtonA), "gameButtonA");
}

TEST(KeyModifierParser, labelsAndLogicalKeys)
{
    struct Row {
        const char *name;
        const char16_t *other;
        const char16_t *mac;
    };
    const Row rows[] = {{"capsLock", u"Caps", u"⇪"}, {"shift", u"Shift", u"⇧"}, {"control", u"Ctrl", u"⌃"},
                        {"alt", u"Alt", u"⌥"},       {"meta", u"Win", u"⌘"},   {"fn", u"fn", u"fn"}};
    for (const Row &row : rows) {
        const QString name = QString::fromLatin1(row.name);
        EXPECT_EQ(KeyModifierParser::parseKeyLabel(name, OsFamily::windows), QString::fromUtf16(row.other)) << row.name;
        EXPECT_EQ(KeyModifierParser::parseKeyLabel(name, OsFamily::macos), QString::fromUtf16(row.mac)) << row.name;
        // Parsing a name and naming the result must give the same text back.
        EXPECT_EQ(KeyModifiers::name(KeyModifierParser::parse(name)), name);
    }
    // One modifier stands for its plain key and both sided ones, in this order, as QList compares
    // by position; fn has a single key.
    EXPECT_EQ(KeyModifierParser::logicalKeys(KeyModifier::shift),
              (QList<KeyCode>{KeyCode::shift, KeyCode::shiftLeft, KeyCode::shiftRight}));
    EXPECT_EQ(KeyModifierParser::logicalKeys(KeyModifier::fn), QList<KeyCode>{KeyCode::fn});
}

TEST(LogicalKeyboard, keysOfQtKeys)
{
    struct Row {
        const char *what;
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        quint32 nativeVirtualKey;
        std::optional<KeyCode> key;
    };
    // A shifted character is led back to its key ("!" to digit1), the keypad flag separates
    // numpad1 from digit1, and the native key tells left from right. With 0 for the native key,
    // Control stays the plain control.
    const Row rows[] = {
        {"a letter", Qt::Key_Z, Qt::ControlModifier, 0, KeyCode::keyZ},
        {"Shift+1 is the key 1", Qt::Key_Exclam, Qt::ShiftModifier | Qt::ControlModifier, 0, KeyCode::digit1},
        {"Shift+/ is the key /", Qt::Key_Question, Qt::ShiftModifier, 0, KeyCode::slash},
        {"the keypad's 1", Qt::Key_1, Qt::KeypadModifier, 0, KeyCode::numpad1},
        {"the keypad's Enter", Qt::Key_Enter, Qt::KeypadModifier, 0, KeyCode::numpadEnter},
        {"Return", Qt::Key_Return, {}, 0, KeyCode::enter},
        {"the right Control by its native key", Qt::Key_Control, Qt::ControlModifier, 0xffe4, KeyCode::controlRight},
        {"the left Shift by its native key", Qt::Key_Shift, {}, 0xffe1, KeyCode::shiftLeft},
        {"Control without a native key", Qt::Key_Control, {}, 0, KeyCode::control},
        {"the Windows key", Qt::Key_Super_L, {}, 0xffeb, KeyCode::metaLeft},
        {"F13", Qt::Key_F13, {}, 0, KeyCode::f13},
        {"a key of no key code", Qt::Key_Launch5, {}, 0, std::nullopt},
    };
    // A Qt key without a key code gives an empty optional rather than a substitute.
    for (const Row &row : rows)
        EXPECT_EQ(LogicalKeyboard::keyOf(row.qtKey, row.modifiers, row.nativeVirtualKey), row.key) << row.what;
}
