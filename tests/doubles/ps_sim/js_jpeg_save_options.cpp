/*
 * Checks and stores the settings a script assigns for a JPEG save. Each checked setter runs inside
 * the bridge's guarded and writes its field only once the value has passed, so a refused
 * assignment leaves the earlier setting in place. Format and matte are kept as enumeration
 * numbers, turned back into script constants on reading and into yes/no answers for C++ callers.
 */
#include "js_jpeg_save_options.h"

#include "script_bridge.h"

namespace {

// Numbers within FormatOptions and MatteType, compared with what setFormatOptions and setMatte
// store.
constexpr int progressive = 3;
constexpr int matteBlack = 5;

} // namespace

JsJpegSaveOptions::JsJpegSaveOptions(ScriptBridge &bridge)
    : JsObject(bridge, QStringLiteral("JPEGSaveOptions"))
{
}

bool JsJpegSaveOptions::isProgressive() const
{
    return m_format == progressive;
}

bool JsJpegSaveOptions::matteIsBlack() const
{
    return m_matte == matteBlack;
}

void JsJpegSaveOptions::setQuality(const QJSValue &value)
{
    bridge().guarded([&] {
        const double level = value.toNumber();
        // The negated range test also refuses NaN, and it runs before int(level), which would be
        // undefined for huge numbers. 7.5 is in range but differs from 7, so it is refused.
        if (!(level >= 0 && level <= 12) || level != int(level))
            ScriptBridge::fail(QStringLiteral("Illegal argument: quality is 0 to 12"), ScriptError::illegalArgument);
        m_quality = int(level);
        return QJSValue();
    });
}

QJSValue JsJpegSaveOptions::formatOptions()
{
    return bridge().constant(QStringLiteral("FormatOptions"), m_format);
}

void JsJpegSaveOptions::setFormatOptions(const QJSValue &value)
{
    bridge().guarded([&] {
        m_format = bridge().requireConstant(value, QStringLiteral("FormatOptions"), 0, QStringLiteral("formatOptions"));
        return QJSValue();
    });
}

QJSValue JsJpegSaveOptions::matte()
{
    return bridge().constant(QStringLiteral("MatteType"), m_matte);
}

void JsJpegSaveOptions::setMatte(const QJSValue &value)
{
    bridge().guarded([&] {
        m_matte = bridge().requireConstant(value, QStringLiteral("MatteType"), 0, QStringLiteral("matte"));
        return QJSValue();
    });
}

void JsJpegSaveOptions::setScans(const QJSValue &value)
{
    bridge().guarded([&] {
        const double count = value.toNumber();
        if (!(count >= 3 && count <= 5) || count != int(count))
            ScriptBridge::fail(QStringLiteral("Illegal argument: scans is 3 to 5"), ScriptError::illegalArgument);
        m_scans = int(count);
        return QJSValue();
    });
}

#include "moc_js_jpeg_save_options.cpp"
