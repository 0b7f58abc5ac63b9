#pragma once

#include "core/json.h"

#include <QString>

#include <string_view>

// Lenient readers of decoded JSON objects: they never fail. A missing, null or mistyped value
// becomes a neutral default ("", 0, false, {} or []). `map` may be anything; only an object is
// looked into.
namespace SafeConvert {

Json asMap(const Json &map, std::string_view key);
Json asList(const Json &map, std::string_view key);
QString asString(const Json &map, std::string_view key);
qint64 asInt(const Json &map, std::string_view key);
double asDouble(const Json &map, std::string_view key);
bool asBool(const Json &map, std::string_view key);

// The same rules applied to a single value.
QString toString(const Json &value);
qint64 toInt(const Json &value);
double toDouble(const Json &value);
bool toBool(const Json &value);

} // namespace SafeConvert
