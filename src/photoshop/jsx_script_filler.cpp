/*
 * Puts JSON values into a script's placeholders as literal text. fill scans the script from left
 * to right and asks valueText for the text of each known key. valueText descends into lists and
 * objects through nestedText, and every text and object key passes through escapeText on the way.
 * Quotes are the one difference between the levels: a top-level text gets none, while a nested one
 * gets its own. The functions keep no state between calls.
 */
#include "photoshop/jsx_script_filler.h"

#include "core/json.h"
#include "core/number_text.h"

#include <QStringList>

#include <cmath>

namespace {

QString quoted(const QString &text)
{
    return QLatin1Char('"') + JsxScriptFiller::escapeText(text) + QLatin1Char('"');
}

// Inside a list or an object a text needs its quotes; at the top level the library supplies them.
QString nestedText(const Json &value)
{
    // The text say "hi" comes out as "say \"hi\"" with its outer quotes here, but as say \"hi\"
    // from valueText.
    if (value.is_string())
        return quoted(QString::fromStdString(value.get<std::string>()));
    return JsxScriptFiller::valueText(value);
}

} // namespace

QString JsxScriptFiller::escapeText(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    // Works on UTF-16 units, so a character outside the basic plane arrives as two and the loop
    // steps over the second half itself.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        if (c.isSurrogate()) {
            // A pair stays as it is; a lone half cannot be encoded and becomes U+FFFD, as it would
            // on its way through UTF-8 anyway.
            if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                out += c;
                out += text[++i];
            } else {
                out += QChar(QChar::ReplacementCharacter);
            }
            continue;
        }
        switch (u) {
        case u'"':
            out += QLatin1String("\\\"");
            break;
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        case u'/':
            out += QLatin1String("\\/");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        default:
            // Control characters, and the line separators ES3 ends a line at.
            if (u < 0x20 || u == 0x2028 || u == 0x2029)
                out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}

QString JsxScriptFiller::valueText(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::string:
        return escapeText(QString::fromStdString(value.get<std::string>()));
    case Json::value_t::number_integer:
        return QString::number(value.get<qint64>());
    // Kept apart from the signed case, since a value above the qint64 maximum would not fit there.
    case Json::value_t::number_unsigned:
        return QString::number(value.get<quint64>());
    case Json::value_t::number_float: {
        // JSON and its literals have no form for NaN or infinity, so these become 0.
        const double number = value.get<double>();
        return NumberText::shortestDouble(std::isfinite(number) ? number : 0.0);
    }
    case Json::value_t::boolean:
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case Json::value_t::array: {
        QStringList items;
        for (const Json &item : value)
            items.append(nestedText(item));
        return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    // For example, {"a": [1, "x"], "b": null} is written as {"a": [1, "x"], "b": null}, with keys
    // quoted and escaped like any text.
    case Json::value_t::object: {
        QStringList members;
        for (const auto &[key, item] : value.items())
            members.append(quoted(QString::fromStdString(key)) + QStringLiteral(": ") + nestedText(item));
        return QLatin1Char('{') + members.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    // Null lands here, so a key that is present with a null value still fills its placeholder,
    // with the word null.
    default:
        return QStringLiteral("null");
    }
}

// `at` is the first position not yet copied. Each turn copies the text before a "${" and moves
// `at` past what it dealt with, so inserted values are never scanned.
QString JsxScriptFiller::fill(const QString &script, const Json &fill)
{
    QString out;
    out.reserve(script.size() + 1024);
    qsizetype at = 0;
    while (at < script.size()) {
        const qsizetype open = script.indexOf(QLatin1String("${"), at);
        if (open < 0)
            break;
        // The first "}" ends the key. Without one no later placeholder can be complete either, and
        // the rest is copied as it stands.
        const qsizetype close = script.indexOf(QLatin1Char('}'), open + 2);
        if (close < 0)
            break;
        out += QStringView(script).mid(at, open - at);
        const std::string key = script.mid(open + 2, close - open - 2).toStdString();
        const auto found = fill.find(key);
        if (found != fill.end()) {
            out += valueText(*found);
            at = close + 1;
        } else {
            // Not ours: keep "${" and look again right after it (the key may hold another "${").
            out += QLatin1String("${");
            // With only "b" known, "${a${b}" first gives the unknown key "a${b"; going on after
            // the first "${" then finds "${b}" and fills it.
            at = open + 2;
        }
    }
    // Copies the tail, or the whole script when it has no placeholder.
    out += QStringView(script).mid(at);
    return out;
}
