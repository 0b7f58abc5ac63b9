/*
 * Stores a colour as three components that scripts set one by one or together as hex text. Both
 * ways write the same array, so each sees the other's changes.
 */
#include "js_rgb_color.h"

#include "script_bridge.h"

#include <cmath>

JsRgbColor::JsRgbColor(ScriptBridge &bridge)
    : JsObject(bridge, QStringLiteral("RGBColor"))
{
}

void JsRgbColor::set(int channel, const QJSValue &value)
{
    bridge().guarded([&] {
        const double number = value.toNumber();
        // The negated test refuses NaN as well; fractions are kept as they are.
        if (!(number >= 0 && number <= 255))
            ScriptBridge::fail(QStringLiteral("Illegal argument: a colour component is 0 to 255"), ScriptError::illegalArgument);
        m_rgb[channel] = number;
        return QJSValue();
    });
}

QJSValue JsRgbColor::hexValue() const
{
    // Rounds each component and pads it to two digits: 127.5, 10 and 0 give "800A00".
    return QStringLiteral("%1%2%3")
        .arg(int(std::lround(m_rgb[0])), 2, 16, QLatin1Char('0'))
        .arg(int(std::lround(m_rgb[1])), 2, 16, QLatin1Char('0'))
        .arg(int(std::lround(m_rgb[2])), 2, 16, QLatin1Char('0'))
        .toUpper();
}

void JsRgbColor::setHexValue(const QJSValue &value)
{
    bridge().guarded([&] {
        bool ok = false;
        const uint rgb = value.toString().toUInt(&ok, 16);
        // The length is checked too because "FFF" parses as hex but is not a full RRGGBB.
        if (!ok || value.toString().size() != 6)
            ScriptBridge::fail(QStringLiteral("Illegal argument: hexValue is RRGGBB"), ScriptError::illegalArgument);
        // "FF8000" gives 255, 128 and 0.
        m_rgb[0] = (rgb >> 16) & 0xff;
        m_rgb[1] = (rgb >> 8) & 0xff;
        m_rgb[2] = rgb & 0xff;
        return QJSValue();
    });
}

#include "moc_js_rgb_color.cpp"
