/*
 * Gives each modifier its label and the key codes that stand for it, and finds a modifier by name.
 * parseKeyLabel() runs parse() first, so an unknown name throws and never yields a label.
 */
#include "platform/key_modifier_parser.h"

#include <stdexcept>

QString KeyModifierParser::keyLabel(KeyModifier modifier, OsFamily os)
{
    const bool mac = os == OsFamily::macos;
    switch (modifier) {
    case KeyModifier::capsLock: return mac ? QStringLiteral("\u21ea") : QStringLiteral("Caps");
    case KeyModifier::shift: return mac ? QStringLiteral("\u21e7") : QStringLiteral("Shift");
    case KeyModifier::control: return mac ? QStringLiteral("\u2303") : QStringLiteral("Ctrl");
    case KeyModifier::alt: return mac ? QStringLiteral("\u2325") : QStringLiteral("Alt");
    case KeyModifier::meta: return mac ? QStringLiteral("\u2318") : QStringLiteral("Win");
    case KeyModifier::fn: return QStringLiteral("fn");
    }
    // Reached only by a value outside the enumeration, as each modifier returns above; the label
    // is then empty.
    return {};
}

// The sided keys are listed so that a press of either side matches: controlRight counts as
// control. Caps Lock and fn have no sides and give a single key.
QList<KeyCode> KeyModifierParser::logicalKeys(KeyModifier modifier)
{
    switch (modifier) {
    case KeyModifier::capsLock: return {KeyCode::capsLock};
    case KeyModifier::shift: return {KeyCode::shift, KeyCode::shiftLeft, KeyCode::shiftRight};
    case KeyModifier::control: return {KeyCode::control, KeyCode::controlLeft, KeyCode::controlRight};
    case KeyModifier::alt: return {KeyCode::alt, KeyCode::altLeft, KeyCode::altRight};
    case KeyModifier::meta: return {KeyCode::meta, KeyCode::metaLeft, KeyCode::metaRight};
    case KeyModifier::fn: return {KeyCode::fn};
    }
    return {};
}

KeyModifier KeyModifierParser::parse(const QString &name)
{
    const std::optional<KeyModifier> modifier = KeyModifiers::fromName(name);
    if (!modifier)
        throw std::invalid_argument("no key modifier is named \"" + name.toStdString() + "\"");
    return *modifier;
}

QString KeyModifierParser::parseKeyLabel(const QString &name, OsFamily os)
{
    return keyLabel(parse(name), os);
}
