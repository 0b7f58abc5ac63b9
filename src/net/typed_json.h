#pragma once

#include "core/json.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <string_view>

// Raised when a record that reads typed values meets a value of another type.
class TypedJsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Typed reading of decoded JSON for the records that do not read leniently: a present value must
// have the field's type (absent or null gives nothing), a list key must be present and hold a list.
namespace TypedJson {

const Json &object(const Json &value, std::string_view what);
std::optional<QString> optString(const Json &object, std::string_view key);
std::optional<qint64> optInt(const Json &object, std::string_view key);
const Json &requiredList(const Json &object, std::string_view key);

// Each element's text form: texts unchanged, other values as their JSON text.
QStringList textList(const Json &list);

// Writers of optional values: absent becomes null.
Json orNull(const std::optional<QString> &value);
Json orNull(const std::optional<qint64> &value);

} // namespace TypedJson
