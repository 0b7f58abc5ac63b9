/*
 * Checks and stores the PNG compression level a script assigns, leaving the old level in place
 * when the value is refused.
 */
#include "js_png_save_options.h"

#include "script_bridge.h"

JsPngSaveOptions::JsPngSaveOptions(ScriptBridge &bridge)
    : JsObject(bridge, QStringLiteral("PNGSaveOptions"))
{
}

void JsPngSaveOptions::setCompression(const QJSValue &value)
{
    bridge().guarded([&] {
        const double level = value.toNumber();
        // Written as a negated range so that NaN fails too; 4.5 fails the whole-number test.
        if (!(level >= 0 && level <= 9) || level != int(level))
            ScriptBridge::fail(QStringLiteral("Illegal argument: compression is 0 to 9"), ScriptError::illegalArgument);
        m_compression = int(level);
        return QJSValue();
    });
}

#include "moc_js_png_save_options.cpp"
