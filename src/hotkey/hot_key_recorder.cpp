/*
 * Turns the key events of one edited row into a new combination. handle() picks the events that
 * count, and record() reads the held modifiers, refuses or applies the press, then reports the
 * result through the callbacks. The row's starting combination stays unchanged beside the current
 * one: it supplies the id and scope, and the value Enter falls back to after a clear.
 */
#include "hotkey/hot_key_recorder.h"

#include "core/log_x.h"
#include "hotkey/hotkey_parser.h"
#include "platform/key_code_parser.h"

#include <algorithm>

namespace {

bool isDigit(KeyCode key)
{
    // Needs digit1 to digit9 to be consecutive in the enum; digit0 is tested apart, so its
    // position does not matter.
    return (key >= KeyCode::digit1 && key <= KeyCode::digit9) || key == KeyCode::digit0;
}

QString describe(const QList<KeyModifier> &modifiers)
{
    QStringList names;
    for (const KeyModifier modifier : modifiers)
        names << KeyModifiers::name(modifier);
    return QLatin1Char('[') + names.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace

// m_current copies m_initial, not the parameter, which is already moved from. That needs m_initial
// to be declared before m_current, since members are initialised in declaration order.
HotKeyRecorder::HotKeyRecorder(HotKey initialHotKey, Callbacks callbacks, OsFamily os)
    : m_initial(std::move(initialHotKey))
    , m_callbacks(std::move(callbacks))
    , m_os(os)
    , m_current(m_initial)
{
}

// Caps Lock is not listed here, so it can be recorded as a main key.
bool HotKeyRecorder::isModifierKey(KeyCode key)
{
    switch (key) {
    case KeyCode::shift:
    case KeyCode::shiftLeft:
    case KeyCode::shiftRight:
    case KeyCode::control:
    case KeyCode::controlLeft:
    case KeyCode::controlRight:
    case KeyCode::alt:
    case KeyCode::altLeft:
    case KeyCode::altRight:
    case KeyCode::meta:
    case KeyCode::metaLeft:
    case KeyCode::metaRight:
        return true;
    default:
        return false;
    }
}

QString HotKeyRecorder::text() const
{
    return HotkeyParser::hotkeyToText2(m_current, m_os);
}

bool HotKeyRecorder::handle(const KeyboardEvent &event)
{
    if (event.down)
        return record(event);
    // The key-up of a digit records as its key-down does. A repeated release is the system's
    // auto-repeat of a held key, which presses it again right after: the press records it.
    if (!event.repeat && event.key && isDigit(*event.key))
        return record(event);
    return false;
}

bool HotKeyRecorder::record(const KeyboardEvent &event)
{
    // Silent, without the toast: pressing Ctrl on the way to Ctrl+Q is not a mistake to report.
    if (!event.key || isModifierKey(*event.key))
        return false;
    const KeyCode key = *event.key;
    QList<KeyModifier> held = event.pressed;
    // Caps Lock is held while its own key is down: that key is the main key, not a modifier of it.
    if (key == KeyCode::capsLock)
        held.removeAll(KeyModifier::capsLock);
    // The same modifiers give the same list whatever order they were pressed in. The swap further
    // down relies on this order, as it looks for Shift in first place only.
    std::sort(held.begin(), held.end());
    LogX::d(QStringLiteral("keyModifiers ===> ") + describe(held) + QStringLiteral(", keyCode ===> ")
            + KeyCodeParser::keyLabel(key, m_os));

    std::optional<QList<KeyModifier>> modifiers;
    if (!held.isEmpty()) {
        const bool withMeta = held.contains(KeyModifier::meta);
        LogX::d(QStringLiteral("hasExist ===> ") + (withMeta ? QStringLiteral("true") : QStringLiteral("false")));
        // Refused even beside other modifiers; m_current keeps its value, and false tells the
        // caller that the text is unchanged.
        if (withMeta) {
            refuse();
            return false;
        }
        // Ctrl before Shift, as the combination is read out.
        if (held.size() >= 2 && held.first() == KeyModifier::shift)
            held.swapItemsAt(0, 1);
        modifiers = held;
    } else if (key != KeyCode::escape) {
        refuse();
        return false;
    }

    // Reached only with a modifier held, since a bare Backspace was refused above. The callback
    // then receives an empty optional.
    if (key == KeyCode::backspace) {
        m_current.reset();
    } else if (key == KeyCode::enter) {
        // After a clear there is nothing to report again, so Enter brings back the starting
        // combination; this also makes the dereference below valid.
        if (!m_current)
            m_current = m_initial;
        LogX::d(QStringLiteral("Enter ==》 ") + m_current->toString(m_os));
    } else {
        m_current = HotKey(key, modifiers, m_initial.identifier, m_initial.scope);
    }
    if (m_current) {
        m_current->identifier = m_initial.identifier;
        m_current->scope = m_initial.scope;
    }
    LogX::d(QStringLiteral("当前快捷键") + (m_current ? m_current->toString(m_os) : QStringLiteral("null")));
    if (m_callbacks.onHotKeyRecorded)
        m_callbacks.onHotKeyRecorded(m_current);
    return true;
}

void HotKeyRecorder::refuse()
{
    if (m_callbacks.toast)
        m_callbacks.toast(QString::fromUtf16(refusedText));
}
