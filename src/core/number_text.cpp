/*
 * Turns numbers into text and stored text back into numbers. The reader of reals accepts the same
 * spellings the writer gives to NaN and the infinities, so these survive the round trip. Both
 * readers trim blanks, return 0 for text they cannot read and report through ok, which may be
 * null; only ok tells a failed read from a real 0.
 */
#include "core/number_text.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace NumberText {

QString shortestDouble(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    // The shortest form of 1.0 is "1", which gains ".0" here; 1e21 comes as "1e+21" and is left
    // alone, since ".0" after an exponent would spoil it.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

qint64 parseInt(const QString &text, bool *ok)
{
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-'))) {
        negative = t.startsWith(QLatin1Char('-'));
        t = t.mid(1);
    }
    bool parsed = false;
    qint64 value = 0;
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        const QString digits = t.mid(2);
        // The leading sign is already off, so a second one, as in "-0x-5", is refused here; the
        // conversion itself would accept it.
        if (!digits.isEmpty() && !digits.startsWith(QLatin1Char('+')) && !digits.startsWith(QLatin1Char('-')))
            value = digits.toLongLong(&parsed, 16);
    } else if (!t.isEmpty() && t.at(0).isDigit()) {
        value = t.toLongLong(&parsed, 10);
    }
    if (ok)
        *ok = parsed;
    return parsed ? (negative ? -value : value) : 0;
}

double parseDouble(const QString &text, bool *ok)
{
    const QString t = text.trimmed();
    if (t == QLatin1String("NaN")) {
        if (ok)
            *ok = true;
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (t == QLatin1String("Infinity") || t == QLatin1String("+Infinity") || t == QLatin1String("-Infinity")) {
        if (ok)
            *ok = true;
        return t.startsWith(QLatin1Char('-')) ? -std::numeric_limits<double>::infinity()
                                              : std::numeric_limits<double>::infinity();
    }
    bool parsed = false;
    double value = 0;
    // QString::toDouble accepts "inf"/"nan" spellings and thousands forms we do not want.
    const bool plain = !t.isEmpty() && !t.contains(QLatin1String("inf"), Qt::CaseInsensitive)
        && !t.contains(QLatin1String("nan"), Qt::CaseInsensitive);
    if (plain)
        value = t.toDouble(&parsed);
    if (ok)
        *ok = parsed;
    // For a number out of range, such as "1e999", the conversion can return an infinity with
    // parsed false, so its value is dropped.
    return parsed ? value : 0;
}

QString byteSize(qint64 bytes)
{
    if (bytes >= (qint64(1) << 20))
        return QStringLiteral("%1 MB").arg(bytes >> 20);
    // The shift drops the remainder: 1536 bytes give "1 KB" and 1048575 give "1023 KB".
    if (bytes >= 1024)
        return QStringLiteral("%1 KB").arg(bytes >> 10);
    return QStringLiteral("%1 bytes").arg(bytes);
}

} // namespace NumberText
