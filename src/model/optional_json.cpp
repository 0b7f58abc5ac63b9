/*
 * Keeps "no value" apart from a wrong value: both typed readers ask present() first and pass the
 * key on to TypedJson only when something stands there. textList() and the orNull() writers do
 * without that check.
 */
#include "model/optional_json.h"

#include "core/json.h"
#include "model/typed_json.h"

namespace OptionalJson {

namespace {

bool present(const Json &map, std::string_view key)
{
    // A map that is no object counts as having no fields, so both readers give nothing for it.
    if (!map.is_object())
        return false;
    const auto it = map.find(key);
    return it != map.end() && !it->is_null();
}

} // namespace

std::optional<QString> text(const Json &map, std::string_view key)
{
    return present(map, key) ? std::optional<QString>(TypedJson::text(map, key)) : std::nullopt;
}

std::optional<qint64> integer(const Json &map, std::string_view key)
{
    return present(map, key) ? std::optional<qint64>(TypedJson::integer(map, key)) : std::nullopt;
}

QStringList textList(const Json &list)
{
    QStringList texts;
    // A text is taken raw because dump() would put it in quotes: ["a", 5] becomes "a" and "5".
    for (const Json &element : list)
        texts << (element.is_string() ? QString::fromStdString(element.get<std::string>())
                                      : QString::fromStdString(element.dump()));
    return texts;
}

Json orNull(const std::optional<QString> &value)
{
    return value ? Json(value->toStdString()) : Json();
}

Json orNull(const std::optional<qint64> &value)
{
    return value ? Json(*value) : Json();
}

} // namespace OptionalJson
