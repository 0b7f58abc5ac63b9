#pragma once

#include "core/json_fwd.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string_view>

// Typed reading of fields that may be absent, on top of the model's typed readers: absent or null
// gives nothing, a present value of another type throws JsonTypeError.
namespace OptionalJson {

std::optional<QString> text(const Json &map, std::string_view key);
std::optional<qint64> integer(const Json &map, std::string_view key);

// Each element's text form: texts unchanged, other values as their JSON text.
QStringList textList(const Json &list);

// Writers of optional values: absent becomes null.
Json orNull(const std::optional<QString> &value);
Json orNull(const std::optional<qint64> &value);

} // namespace OptionalJson
