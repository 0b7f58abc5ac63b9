/*
 * Turns key codes into labels and ids, and names back into key codes. keyLabel() computes letters,
 * most digits and F1 to F12 from their distance to the first key of their run, then tries its
 * table, and last falls back on logicalKey(). That one takes Qt's portable text or, failing that,
 * the key's name. parseKeyLabel() chains parse() and keyLabel(), so an unknown name throws before
 * any label is chosen.
 */
#include "platform/key_code_parser.h"

#include <QKeySequence>

#include <stdexcept>

LogicalKey KeyCodeParser::logicalKey(KeyCode key)
{
    const int qtKey = KeyCodes::qtKey(key);
    QString label;
    if (qtKey != 0) {
        // The keypad flag goes into the combination because QKeySequence would otherwise describe
        // a keypad key like its twin on the main block.
        const int combined = qtKey | (KeyCodes::onKeypad(key) ? int(Qt::KeypadModifier) : 0);
        label = QKeySequence(combined).toString(QKeySequence::PortableText);
    }
    // Covers both a key unknown to Qt and one for which Qt has no text.
    if (label.isEmpty())
        label = KeyCodes::name(key);
    // Index + 1: the enumeration's order is the stored one, so the id never moves.
    return LogicalKey{quint32(static_cast<int>(key) + 1), label};
}

QString KeyCodeParser::keyLabel(KeyCode key, OsFamily os)
{
    const bool mac = os == OsFamily::macos;
    const int index = static_cast<int>(key);
    // Relies on keyA to keyZ standing together in alphabetical order: keyC is two after keyA, so
    // 'A' + 2 gives "C".
    if (key >= KeyCode::keyA && key <= KeyCode::keyZ)
        return QString(QChar(u'A' + (index - static_cast<int>(KeyCode::keyA))));
    // digit0 comes after digit9 in the enumeration, so it is outside this run and has its own case
    // below.
    if (key >= KeyCode::digit1 && key <= KeyCode::digit9)
        return QString(QChar(u'1' + (index - static_cast<int>(KeyCode::digit1))));
    // f13 to f24 stand elsewhere in the enumeration and take the default label; the + 1 makes f1
    // "F1" and not "F0".
    if (key >= KeyCode::f1 && key <= KeyCode::f12)
        return QStringLiteral("F") + QString::number(index - static_cast<int>(KeyCode::f1) + 1);
    switch (key) {
    case KeyCode::digit0: return QStringLiteral("0");
    case KeyCode::enter: return QStringLiteral("Enter");
    case KeyCode::escape: return QStringLiteral("esc");
    case KeyCode::backspace: return QStringLiteral("Back");
    case KeyCode::tab: return QStringLiteral("Tab");
    case KeyCode::space: return QStringLiteral("\u2423");
    case KeyCode::minus: return QStringLiteral("-");
    case KeyCode::equal: return QStringLiteral("=");
    case KeyCode::bracketLeft: return QStringLiteral("[");
    case KeyCode::bracketRight: return QStringLiteral("]");
    case KeyCode::backslash: return QStringLiteral("\\");
    case KeyCode::semicolon: return QStringLiteral(";");
    case KeyCode::comma: return QStringLiteral(",");
    case KeyCode::period: return QStringLiteral(".");
    case KeyCode::slash: return QStringLiteral("/");
    case KeyCode::quote: return QStringLiteral("\"");
    case KeyCode::backquote: return QStringLiteral("`");
    case KeyCode::home: return QStringLiteral("\u2196");
    case KeyCode::pageUp: return QStringLiteral("\u21de");
    case KeyCode::delete_: return QStringLiteral("\u232b");
    case KeyCode::end: return QStringLiteral("\u2198");
    case KeyCode::pageDown: return QStringLiteral("\u21df");
    case KeyCode::arrowRight: return QStringLiteral("\u2192");
    case KeyCode::arrowLeft: return QStringLiteral("\u2190");
    case KeyCode::arrowDown: return QStringLiteral("\u2193");
    case KeyCode::arrowUp: return QStringLiteral("\u2191");
    case KeyCode::controlLeft:
    case KeyCode::controlRight: return QStringLiteral("\u2303");
    case KeyCode::altLeft:
    case KeyCode::altRight: return QStringLiteral("\u2325");
    case KeyCode::capsLock: return mac ? QStringLiteral("\u21ea") : QStringLiteral("Caps");
    case KeyCode::shiftLeft:
    case KeyCode::shiftRight:
    case KeyCode::shift: return mac ? QStringLiteral("\u21e7") : QStringLiteral("Shift");
    case KeyCode::metaLeft:
    case KeyCode::metaRight:
    case KeyCode::meta: return mac ? QStringLiteral("\u2318") : QStringLiteral("Win");
    case KeyCode::alt: return mac ? QStringLiteral("\u2325") : QStringLiteral("Alt");
    case KeyCode::control: return mac ? QStringLiteral("\u2303") : QStringLiteral("Ctrl");
    case KeyCode::fn: return QStringLiteral("fn");
    default: return logicalKey(key).label;
    }
}

KeyCode KeyCodeParser::parse(const QString &name)
{
    const std::optional<KeyCode> key = KeyCodes::fromName(name);
    if (!key)
        throw std::invalid_argument("no key code is named \"" + name.toStdString() + "\"");
    return *key;
}

QString KeyCodeParser::parseKeyLabel(const QString &name, OsFamily os)
{
    return keyLabel(parse(name), os);
}
