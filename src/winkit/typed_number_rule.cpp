/*
 * Turns a field's text into a number held to the field's bounds. read() trims and parses, then
 * clamps, and asks rangeText() for a message only when the number lay outside, so an empty toast
 * tells the caller that nothing was changed.
 */
#include "winkit/typed_number_rule.h"

#include "core/number_text.h"

#include <algorithm>
#include <cmath>

TypedNumberRule::TypedNumberRule(double min, double max, double step, std::optional<double> emptyValue)
    : m_min(min)
    , m_max(max)
    , m_step(step)
    , m_emptyValue(emptyValue)
{
}

std::optional<TypedNumberRule::Reading> TypedNumberRule::read(const QString &text) const
{
    const QString trimmed = text.trimmed();
    Reading reading;
    if (trimmed.isEmpty()) {
        if (!m_emptyValue)
            return std::nullopt;
        // The empty value passes through the bounds check too: with bounds 1 to 150, an empty
        // value of 0 comes back as 1 with the range message.
        reading.value = *m_emptyValue;
    } else {
        bool number = false;
        reading.value = trimmed.toDouble(&number);
        // "1e999" reads as infinity and "nan" as no number at all: neither is a field's value.
        if (!number || !std::isfinite(reading.value))
            return std::nullopt;
    }
    if (reading.value < m_min || reading.value > m_max) {
        reading.toast = rangeText();
        reading.value = std::clamp(reading.value, m_min, m_max);
    }
    return reading;
}

QString TypedNumberRule::rangeText() const
{
    // A bound of 1.5 is written as "1" under step 1, and as "1.5" under step 0.5.
    const bool whole = m_step == 1.0;
    auto bound = [whole](double value) {
        return whole ? QString::number(qint64(std::trunc(value))) : NumberText::shortestDouble(value);
    };
    return QStringLiteral("请输入") + bound(m_min) + QStringLiteral("~") + bound(m_max) + QStringLiteral("范围的数");
}
