/*
 * Reads single fields out of a JSON object and refuses values of the wrong type. Each field reader
 * asks present() for the value, which merges absent and null into nullptr, then checks the type
 * and either returns the value or lets mistyped() throw with a message naming the key and the type
 * found. What nullptr means is decided by each reader: a neutral value, nothing, or, in list(), an
 * error.
 */
#include "model/typed_json.h"

#include <string>

namespace {

// Names the type for error messages; whatever matches no test, not just null, ends as "null".
const char *typeName(const Json &value)
{
    if (value.is_string())
        return "text";
    if (value.is_number_integer())
        return "integer";
    if (value.is_number_float())
        return "real";
    if (value.is_boolean())
        return "bool";
    if (value.is_array())
        return "list";
    if (value.is_object())
        return "object";
    return "null";
}

[[noreturn]] void mistyped(std::string_view key, const char *expected, const Json &value)
{
    throw JsonTypeError("\"" + std::string(key) + "\": expected " + expected + ", found " + typeName(value));
}

// The present, non-null value of `key`, or nullptr. A map that is not an object has no keys.
const Json *present(const Json &map, std::string_view key)
{
    // Thrown here and not answered with nullptr, so that a list or text in place of the record is
    // not read as a record of neutral values.
    if (!map.is_object())
        throw JsonTypeError("expected an object holding \"" + std::string(key) + "\", found "
                            + typeName(map));
    auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return nullptr;
    return &*it;
}

} // namespace

namespace TypedJson {

void requireObject(const Json &map, std::string_view record)
{
    if (!map.is_object())
        throw JsonTypeError(std::string(record) + ": expected an object, found " + typeName(map));
}

QString text(const Json &map, std::string_view key)
{
    const Json *value = present(map, key);
    if (!value)
        return {};
    if (!value->is_string())
        mistyped(key, "text", *value);
    return QString::fromStdString(value->get<std::string>());
}

qint64 integer(const Json &map, std::string_view key)
{
    const Json *value = present(map, key);
    if (!value)
        return 0;
    // A whole number written as 3.0 is stored as a float and is refused here.
    if (!value->is_number_integer())
        mistyped(key, "integer", *value);
    return value->get<qint64>();
}

bool boolean(const Json &map, std::string_view key)
{
    const Json *value = present(map, key);
    if (!value)
        return false;
    if (!value->is_boolean())
        mistyped(key, "bool", *value);
    return value->get<bool>();
}

Json object(const Json &map, std::string_view key)
{
    const Json *value = present(map, key);
    if (!value)
        return Json::object();
    if (!value->is_object())
        mistyped(key, "object", *value);
    return *value;
}

const Json &list(const Json &map, std::string_view key)
{
    const Json *value = present(map, key);
    if (!value)
        throw JsonTypeError("\"" + std::string(key) + "\": expected list, found nothing");
    if (!value->is_array())
        mistyped(key, "list", *value);
    // This is a reference into `map`, so it must not outlive it; optionalList() hands out a copy.
    return *value;
}

std::optional<Json> optionalList(const Json &map, std::string_view key)
{
    const Json *value = present(map, key);
    if (!value)
        return std::nullopt;
    if (!value->is_array())
        mistyped(key, "list", *value);
    return *value;
}

} // namespace TypedJson
