/*
 * Turns a key combination into the map sent at registration and into a readable label. Both go
 * through modifierList(), so absent modifiers and an empty list come out alike.
 */
#include "hotkey/hot_key.h"

#include "core/json.h"
#include "platform/key_code_parser.h"
#include "platform/key_modifier_parser.h"

#include <QUuid>

QString hotKeyScopeName(HotKeyScope scope)
{
    return scope == HotKeyScope::inapp ? QStringLiteral("inapp") : QStringLiteral("system");
}

// The initializers read the parameters, not the members of the same names; the identifier is
// tested before it is moved.
HotKey::HotKey(std::optional<KeyCode> keyCode, std::optional<QList<KeyModifier>> modifiers, QString identifier,
               HotKeyScope scope)
    : keyCode(keyCode)
    , modifiers(std::move(modifiers))
    , identifier(identifier.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : std::move(identifier))
    , scope(scope)
{
}

Json HotKey::toJson() const
{
    // Starts as an array so that no modifiers give [] and not null.
    Json names = Json::array();
    for (const KeyModifier modifier : modifierList())
        names.push_back(KeyModifiers::name(modifier).toStdString());
    return Json{{"keyCode", keyCode ? Json(KeyCodes::name(*keyCode).toStdString()) : Json()},
                {"modifiers", names},
                {"identifier", identifier.toStdString()},
                {"scope", hotKeyScopeName(scope).toStdString()}};
}

QString HotKey::toString(OsFamily os) const
{
    QStringList labels;
    for (const KeyModifier modifier : modifierList())
        labels << KeyModifierParser::keyLabel(modifier, os);
    // Without a key the text ends in "null", with nothing before it if there are no modifiers
    // either.
    return labels.join(QLatin1Char('+')) + (keyCode ? KeyCodeParser::keyLabel(*keyCode, os) : QStringLiteral("null"));
}
