#pragma once

#include "core/json_fwd.h"

#include <QString>

#include <string>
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

// The other way: the UTF-8 form of a text for a JSON value. A lone UTF-16 surrogate half, which
// has no UTF-8 form, becomes U+FFFD (QString::toStdString() makes it "?", so that two different
// texts would read the same).
std::string utf8(const QString &text);

} // namespace SafeConvert
