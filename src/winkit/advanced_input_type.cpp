/*
 * Gives the three number inputs one interface over differently typed, optional settings fields,
 * and parses a typed seed. value reports an empty field as nothing, and fallback has the number to
 * show then. store and text cut fractions the same way, so the text matches what is kept.
 */
#include "winkit/advanced_input_type.h"

#include "core/number_text.h"

#include <QRegularExpression>

#include <cmath>

namespace AdvancedInputTypes {

std::optional<double> value(const StableDiffusionAdvanceCfg &settings, AdvancedInputType type)
{
    switch (type) {
    case AdvancedInputType::sampling_step:
        return settings.sampling_step ? std::optional<double>(double(*settings.sampling_step)) : std::nullopt;
    case AdvancedInputType::text_strength:
        return settings.text_strength ? std::optional<double>(double(*settings.text_strength)) : std::nullopt;
    case AdvancedInputType::pic_diff:
        return settings.pic_diff;
    }
    return std::nullopt;
}

double fallback(AdvancedInputType type)
{
    switch (type) {
    case AdvancedInputType::sampling_step:
        return 30;
    case AdvancedInputType::text_strength:
        return 7;
    case AdvancedInputType::pic_diff:
        return StableDiffusionAdvanceCfg::defaultPicDiff;
    }
    return 0;
}

void store(StableDiffusionAdvanceCfg &settings, AdvancedInputType type, double value)
{
    switch (type) {
    case AdvancedInputType::sampling_step:
        // Cuts toward zero rather than rounding: 30.9 is stored as 30.
        settings.sampling_step = qint64(std::trunc(value));
        break;
    case AdvancedInputType::text_strength:
        settings.text_strength = qint64(std::trunc(value));
        break;
    case AdvancedInputType::pic_diff:
        settings.pic_diff = value;
        break;
    }
}

QString text(AdvancedInputType type, double value)
{
    if (type == AdvancedInputType::pic_diff)
        return NumberText::shortestDouble(value);
    return QString::number(qint64(std::trunc(value)));
}

} // namespace AdvancedInputTypes

std::optional<qint64> AdvancedInputTypes::seedOf(const QString &text)
{
    static const QRegularExpression whole(QStringLiteral("^-?[0-9]+$"));
    const QString trimmed = text.trimmed();
    bool ok = false;
    const qint64 seed = trimmed.toLongLong(&ok);
    // Both tests are needed. "+5" converts but fails the pattern, while 9223372036854775808 fits
    // the pattern but overflows 64 bits and fails the conversion.
    if (!whole.match(trimmed).hasMatch() || !ok)
        return std::nullopt;
    return seed;
}
