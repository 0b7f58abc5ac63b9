/*
 * Turns a Qt key event into the program's own key, press state and held modifiers. read() first
 * asks the keymap function, if there is one, for the key behind the native scan code, and
 * otherwise goes through keyOf(). That tries the native symbol for a modifier's side, then Qt's
 * generic modifiers, the keypad's Enter, shifted US punctuation, and last the table built from
 * KeyCodes. Caps Lock is the one state kept between events, so one object must see both its press
 * and its release.
 */
#include "platform/logical_keyboard.h"

#include "platform/x11_key_symbols.h"
#include "platform/x11_keymap.h"

#include <QHash>
#include <QKeyEvent>

namespace {

// The key symbols of the modifier keys' two sides.
std::optional<KeyCode> sidedModifier(quint32 keysym)
{
    switch (keysym) {
    case 0xffe1: return KeyCode::shiftLeft;
    case 0xffe2: return KeyCode::shiftRight;
    case 0xffe3: return KeyCode::controlLeft;
    case 0xffe4: return KeyCode::controlRight;
    case 0xffe7: // Meta_L
    case 0xffeb: // Super_L: the Windows key
        return KeyCode::metaLeft;
    case 0xffe8:
    case 0xffec:
        return KeyCode::metaRight;
    case 0xffe9: return KeyCode::altLeft;
    case 0xffea: return KeyCode::altRight;
    default: return std::nullopt;
    }
}

std::optional<KeyCode> genericModifier(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Shift: return KeyCode::shift;
    case Qt::Key_Control: return KeyCode::control;
    case Qt::Key_Alt: return KeyCode::alt;
    case Qt::Key_Meta: return KeyCode::meta;
    case Qt::Key_Super_L: return KeyCode::metaLeft;
    case Qt::Key_Super_R: return KeyCode::metaRight;
    default: return std::nullopt;
    }
}

// Shift with a key of the US layout gives these; the key is the unshifted one.
std::optional<KeyCode> usUnshifted(int qtKey)
{
    static const QHash<int, KeyCode> shifted = {
        {Qt::Key_Exclam, KeyCode::digit1},      {Qt::Key_At, KeyCode::digit2},
        {Qt::Key_NumberSign, KeyCode::digit3},  {Qt::Key_Dollar, KeyCode::digit4},
        {Qt::Key_Percent, KeyCode::digit5},     {Qt::Key_AsciiCircum, KeyCode::digit6},
        {Qt::Key_Ampersand, KeyCode::digit7},   {Qt::Key_Asterisk, KeyCode::digit8},
        {Qt::Key_ParenLeft, KeyCode::digit9},   {Qt::Key_ParenRight, KeyCode::digit0},
        {Qt::Key_Underscore, KeyCode::minus},   {Qt::Key_Plus, KeyCode::equal},
        {Qt::Key_BraceLeft, KeyCode::bracketLeft}, {Qt::Key_BraceRight, KeyCode::bracketRight},
        {Qt::Key_Bar, KeyCode::backslash},      {Qt::Key_Colon, KeyCode::semicolon},
        {Qt::Key_QuoteDbl, KeyCode::quote},     {Qt::Key_Less, KeyCode::comma},
        {Qt::Key_Greater, KeyCode::period},     {Qt::Key_Question, KeyCode::slash},
        {Qt::Key_AsciiTilde, KeyCode::backquote},
    };
    // For example, Key_Exclam gives digit1; a key that is not in the table gives none, and the
    // caller looks further.
    const auto it = shifted.constFind(qtKey);
    if (it == shifted.constEnd())
        return std::nullopt;
    return *it;
}

// Qt's key to ours, keypad keys apart; the first key of the enumeration wins a shared Qt key.
std::optional<KeyCode> fromQtKey(int qtKey, bool keypad)
{
    // Built once, on the first call: the first map holds the main keys, the second the keypad's.
    // Keys with a Qt key of 0 are left out, or an event without a key would match one of them.
    static const auto tables = [] {
        std::pair<QHash<int, KeyCode>, QHash<int, KeyCode>> maps;
        for (int i = 0; i < KeyCodes::count; ++i) {
            const auto key = static_cast<KeyCode>(i);
            const int qt = KeyCodes::qtKey(key);
            if (qt == 0)
                continue;
            auto &map = KeyCodes::onKeypad(key) ? maps.second : maps.first;
            if (!map.contains(qt))
                map.insert(qt, key);
        }
        return maps;
    }();
    const QHash<int, KeyCode> &map = keypad ? tables.second : tables.first;
    const auto it = map.constFind(qtKey);
    if (it != map.constEnd())
        return *it;
    // A keypad press without a keypad entry is looked up among the main keys. The second call
    // passes false, so it goes no deeper.
    if (keypad)
        return fromQtKey(qtKey, false);
    return std::nullopt;
}

} // namespace

LogicalKeyboard::LogicalKeyboard(Unshifted unshifted)
    : m_unshifted(std::move(unshifted))
{
}

LogicalKeyboard LogicalKeyboard::forPlatform()
{
    if (X11Keymap::shared() == nullptr)
        return LogicalKeyboard();
    return LogicalKeyboard([](quint32 scanCode) -> std::optional<KeyCode> {
        // The keymap is fetched for each key rather than captured, so it is checked for null here
        // again.
        X11Keymap *keymap = X11Keymap::shared();
        // X11 key codes fit in eight bits; without this bound the cast below would wrap, turning
        // 293 into 37, another key.
        if (!keymap || scanCode == 0 || scanCode > 255)
            return std::nullopt;
        return X11KeySymbols::characterKey(keymap->keysymAt(quint8(scanCode), 0));
    });
}

std::optional<KeyCode> LogicalKeyboard::keyOf(int qtKey, Qt::KeyboardModifiers modifiers, quint32 nativeVirtualKey)
{
    // The native symbol comes first because Qt's Key_Shift is the same for both sides; asked
    // later, shiftRight would come out as plain shift.
    if (const std::optional<KeyCode> sided = sidedModifier(nativeVirtualKey))
        return sided;
    if (const std::optional<KeyCode> generic = genericModifier(qtKey))
        return generic;
    // Qt names the main block's key Key_Return, so Key_Enter means the keypad's even without the
    // keypad modifier.
    if (qtKey == Qt::Key_Enter)
        return KeyCode::numpadEnter;
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    // Keypad keys skip the US table, which would turn the keypad's * into digit8 and its + into
    // equal.
    if (!keypad) {
        if (const std::optional<KeyCode> unshifted = usUnshifted(qtKey))
            return unshifted;
    }
    return fromQtKey(qtKey, keypad);
}

KeyboardEvent LogicalKeyboard::read(const QKeyEvent &event)
{
    KeyboardEvent read;
    read.down = event.type() == QEvent::KeyPress;
    read.repeat = event.isAutoRepeat();
    // Updated before the modifiers are collected, so a Caps Lock press lists capsLock itself and
    // its release no longer does.
    if (event.key() == Qt::Key_CapsLock)
        m_capsHeld = read.down;
    const bool keypad = event.modifiers().testFlag(Qt::KeypadModifier);
    // Keypad keys go past the keymap so that they stay distinct from the main digits; a scan code
    // of 0 means the event carries no native key.
    if (m_unshifted && !keypad && event.nativeScanCode() != 0)
        read.key = m_unshifted(event.nativeScanCode());
    if (!read.key)
        read.key = keyOf(event.key(), event.modifiers(), event.nativeVirtualKey());
    // The list is filled in the enumeration's order, whatever the order in which the keys went
    // down.
    const Qt::KeyboardModifiers held = event.modifiers();
    if (m_capsHeld)
        read.pressed << KeyModifier::capsLock;
    if (held.testFlag(Qt::ShiftModifier))
        read.pressed << KeyModifier::shift;
    if (held.testFlag(Qt::ControlModifier))
        read.pressed << KeyModifier::control;
    if (held.testFlag(Qt::AltModifier))
        read.pressed << KeyModifier::alt;
    if (held.testFlag(Qt::MetaModifier))
        read.pressed << KeyModifier::meta;
    return read;
}
