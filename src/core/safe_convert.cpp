/*
 * Reads loosely typed JSON without failing on an unexpected type. The readers that take a key go
 * through lookup(), which answers null for a missing key, a null value or a map that is not an
 * object, and they then return an empty or zero default. A value that is found goes to the
 * matching converter, while asMap() and asList() want the exact kind and convert nothing.
 */
#include "core/safe_convert.h"

#include "core/json.h"
#include "core/number_text.h"

#include <cmath>
#include <limits>

namespace {

const Json *lookup(const Json &map, std::string_view key)
{
    if (!map.is_object())
        return nullptr;
    auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return nullptr;
    return &*it;
}

qint64 truncateDouble(double value)
{
    if (!std::isfinite(value))
        return 0;
    // This is 2^63, one more than the largest qint64, which a double cannot hold exactly. Values
    // from there on are clamped, because casting them would be undefined; below it the fraction is
    // cut toward zero, so -2.9 gives -2.
    if (value >= 9.2233720368547758e18)
        return std::numeric_limits<qint64>::max();
    if (value <= -9.2233720368547758e18)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(std::trunc(value));
}

} // namespace

namespace SafeConvert {

QString toString(const Json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    // The integer test holds for unsigned values too; they are read as quint64 so that those above
    // the qint64 range keep their digits.
    if (value.is_number_integer())
        return value.is_number_unsigned() ? QString::number(value.get<quint64>())
                                          : QString::number(value.get<qint64>());
    if (value.is_number_float())
        return NumberText::shortestDouble(value.get<double>());
    if (value.is_boolean())
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

qint64 toInt(const Json &value)
{
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_float())
        return truncateDouble(value.get<double>());
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (value.is_string()) {
        const QString text = QString::fromStdString(value.get<std::string>());
        bool ok = false;
        // The integer reading comes first because it is exact: "9007199254740993" read as a double
        // would end in 2. Texts it refuses, such as "12.7" or "1e3", are read as reals and give 12
        // and 1000.
        const qint64 parsed = NumberText::parseInt(text, &ok);
        if (ok)
            return parsed;
        const double real = NumberText::parseDouble(text, &ok);
        return ok ? truncateDouble(real) : 0;
    }
    return 0;
}

double toDouble(const Json &value)
{
    if (value.is_number())
        return value.get<double>();
    if (value.is_boolean())
        return value.get<bool>() ? 1.0 : 0.0;
    if (value.is_string()) {
        bool ok = false;
        const double parsed = NumberText::parseDouble(QString::fromStdString(value.get<std::string>()), &ok);
        return ok ? parsed : 0.0;
    }
    return 0.0;
}

bool toBool(const Json &value)
{
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number_integer())
        return value.get<qint64>() != 0;
    if (value.is_number_float())
        return value.get<double>() != 0.0; // NaN is not 0: true
    if (value.is_string()) {
        const QString text = QString::fromStdString(value.get<std::string>());
        // The text is neither trimmed nor read as a number, so "TRUE" is true but " true" and "2"
        // are false.
        return text == QLatin1String("1") || text.toLower() == QLatin1String("true");
    }
    return false;
}

// Returns a copy, so changing the result leaves the map as it was.
Json asMap(const Json &map, std::string_view key)
{
    const Json *value = lookup(map, key);
    return value && value->is_object() ? *value : Json::object();
}

Json asList(const Json &map, std::string_view key)
{
    const Json *value = lookup(map, key);
    return value && value->is_array() ? *value : Json::array();
}

QString asString(const Json &map, std::string_view key)
{
    const Json *value = lookup(map, key);
    return value ? toString(*value) : QString();
}

qint64 asInt(const Json &map, std::string_view key)
{
    const Json *value = lookup(map, key);
    return value ? toInt(*value) : 0;
}

double asDouble(const Json &map, std::string_view key)
{
    const Json *value = lookup(map, key);
    return value ? toDouble(*value) : 0.0;
}

bool asBool(const Json &map, std::string_view key)
{
    const Json *value = lookup(map, key);
    return value ? toBool(*value) : false;
}

// Replaces each surrogate without a partner by U+FFFD before encoding; proper pairs are stepped
// over whole.
std::string utf8(const QString &text)
{
    QString whole;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!text[i].isSurrogate())
            continue;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        // The copy is made at the first lone surrogate, and a null copy means the text can be
        // encoded as it is. One unit replaces one unit, so i fits both strings.
        if (whole.isNull())
            whole = text;
        whole[i] = QChar(QChar::ReplacementCharacter);
    }
    return (whole.isNull() ? text : whole).toStdString();
}

} // namespace SafeConvert
