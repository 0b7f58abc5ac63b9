/*
 * Creates hot key records and converts them to and from JSON. newHotkey() derives the labels from
 * the names once; from then on names and labels are stored and read as separate values, and
 * reading does not compute the labels again. A record is read whole or not at all.
 */
#include "hotkey/hotkey_item_entity.h"

#include "core/json.h"
#include "platform/key_code_parser.h"
#include "platform/key_modifier_parser.h"

#include <QUuid>

HotkeyItemEntity HotkeyItemEntity::newHotkey(const QStringList &modifiers, const QString &name, bool enable,
                                             bool inApp, const QString &keycode, OsFamily os)
{
    HotkeyItemEntity item;
    item.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    item.name = name;
    item.keycode = keycode;
    // An empty key name is a valid record without a key, so it bypasses the parser, which would
    // have to know the name.
    item.keycodeLabel = keycode.isEmpty() ? QString() : KeyCodeParser::parseKeyLabel(keycode, os);
    item.modifiers = modifiers;
    // Labels are appended in the order of the names, because a press is later matched against the
    // label list in order.
    for (const QString &modifier : modifiers)
        item.modifiersLabel << KeyModifierParser::parseKeyLabel(modifier, os);
    item.enable = enable;
    item.inApp = inApp;
    return item;
}

Json HotkeyItemEntity::toJson() const
{
    auto texts = [](const QStringList &list) {
        // Starts as an array so that an empty list is written as [] and not as null, which
        // fromJson() would reject.
        Json array = Json::array();
        for (const QString &text : list)
            array.push_back(text.toStdString());
        return array;
    };
    return Json{{"id", id.toStdString()},
                {"name", name.toStdString()},
                {"keycode", keycode.toStdString()},
                {"keycodeLabel", keycodeLabel.toStdString()},
                {"modifiers", texts(modifiers)},
                {"modifiersLabel", texts(modifiersLabel)},
                {"enable", enable},
                {"inApp", inApp}};
}

std::optional<HotkeyItemEntity> HotkeyItemEntity::fromJson(const Json &json)
{
    if (!json.is_object())
        return std::nullopt;
    // Shared by the three readers below. They note a wrong type here and return an empty value, so
    // the fields can be read one after another with a single check at the end.
    bool wrong = false;
    auto text = [&](const char *key) {
        // The default stands in only for a missing key. A key that is present with null keeps the
        // null, fails the string test and makes the record invalid.
        const Json value = json.value(key, Json(""));
        if (!value.is_string()) {
            wrong = true;
            return QString();
        }
        return QString::fromStdString(value.get<std::string>());
    };
    auto texts = [&](const char *key) {
        QStringList list;
        const Json value = json.value(key, Json::array());
        if (!value.is_array()) {
            wrong = true;
            return list;
        }
        // Elements are more lenient than fields: one that is not a string is kept as its JSON
        // text, so 17 becomes "17" and the record stays valid.
        for (const Json &element : value)
            list << QString::fromStdString(element.is_string() ? element.get<std::string>() : element.dump());
        return list;
    };
    auto flag = [&](const char *key) {
        const Json value = json.value(key, Json(false));
        if (!value.is_boolean()) {
            wrong = true;
            return false;
        }
        return value.get<bool>();
    };
    HotkeyItemEntity item;
    item.id = text("id");
    item.name = text("name");
    item.keycode = text("keycode");
    item.keycodeLabel = text("keycodeLabel");
    item.modifiers = texts("modifiers");
    item.modifiersLabel = texts("modifiersLabel");
    item.enable = flag("enable");
    item.inApp = flag("inApp");
    if (wrong)
        return std::nullopt;
    return item;
}
