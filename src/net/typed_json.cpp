/*
 * Reads typed values out of parsed JSON and turns optionals back into it. The field readers look
 * keys up through present() and report a wrong type through fail(), which throws TypedJsonError.
 */
#include "net/typed_json.h"

namespace TypedJson {

namespace {

[[noreturn]] void fail(std::string_view key, const char *expected)
{
    throw TypedJsonError("\"" + std::string(key) + "\" is not " + expected);
}

// Null for a non-object, a missing key or a JSON null alike; otherwise points into `object`, which
// must outlive it.
const Json *present(const Json &object, std::string_view key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

} // namespace

const Json &object(const Json &value, std::string_view what)
{
    if (!value.is_object())
        fail(what, "an object");
    return value;
}

std::optional<QString> optString(const Json &object, std::string_view key)
{
    const Json *value = present(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        fail(key, "a text");
    return QString::fromStdString(value->get<std::string>());
}

std::optional<qint64> optInt(const Json &object, std::string_view key)
{
    const Json *value = present(object, key);
    if (!value)
        return std::nullopt;
    // Goes by the stored type: 3 passes, 3.0 throws.
    if (!value->is_number_integer())
        fail(key, "an integer");
    return value->get<qint64>();
}

// Unlike the optional readers, throws on a missing or null key too.
const Json &requiredList(const Json &object, std::string_view key)
{
    const Json *value = present(object, key);
    if (!value || !value->is_array())
        fail(key, "a list");
    return *value;
}

QStringList textList(const Json &list)
{
    QStringList texts;
    // Other elements stay as their JSON text: ["a", 1, null] gives a, 1, null.
    for (const Json &element : list)
        texts << (element.is_string() ? QString::fromStdString(element.get<std::string>())
                                      : QString::fromStdString(element.dump()));
    return texts;
}

// Nullopt becomes JSON null, which optString reads as nullopt again.
Json orNull(const std::optional<QString> &value)
{
    return value ? Json(value->toStdString()) : Json();
}

Json orNull(const std::optional<qint64> &value)
{
    return value ? Json(*value) : Json();
}

} // namespace TypedJson
