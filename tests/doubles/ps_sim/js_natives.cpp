/*
 * Builds the native object behind each constructor a script calls and hands it back wrapped by the
 * bridge. Constructors with arguments check and convert them inside guarded; those without just
 * wrap a fresh object, so no two calls share state.
 */
#include "js_natives.h"

#include "js_action_descriptor.h"
#include "js_action_reference.h"
#include "js_file.h"
#include "js_folder.h"
#include "js_jpeg_save_options.h"
#include "js_png_save_options.h"
#include "js_solid_color.h"
#include "js_unit_value.h"
#include "script_bridge.h"
#include "script_path.h"

#include <QFileInfo>
#include <QRegularExpression>

JsNatives::JsNatives(ScriptBridge &bridge)
    : JsObject(bridge, QStringLiteral("natives"))
{
}

QJSValue JsNatives::newFile(const QJSValue &path, bool asNew)
{
    return bridge().guarded([&] {
        // Tested first because toString would turn undefined into the text "undefined" and so into
        // a path.
        if (path.isUndefined())
            ScriptBridge::notSimulated(QStringLiteral("A File without a path"));
        const QString resolved = ScriptPath::resolve(path.toString());
        // File(path) without `new` gives a Folder for a folder's path.
        if (!asNew && QFileInfo(resolved).isDir())
            return bridge().wrap(new JsFolder(bridge(), resolved));
        // Reached with `new` even for an existing folder, and without it for a path that does not
        // exist, since isDir is then false.
        return bridge().wrap(new JsFile(bridge(), resolved));
    });
}

QJSValue JsNatives::newFolder(const QJSValue &path)
{
    return bridge().guarded([&] {
        if (path.isUndefined())
            ScriptBridge::notSimulated(QStringLiteral("A Folder without a path"));
        return bridge().wrap(new JsFolder(bridge(), ScriptPath::resolve(path.toString())));
    });
}

QJSValue JsNatives::newUnitValue(const QJSValue &value, const QJSValue &unit)
{
    return bridge().guarded([&] {
        double number = value.toNumber();
        QString name = unit.isUndefined() ? QString() : unit.toString();
        // The text is taken apart only when no unit argument came with it; otherwise the number
        // and the unit are used as given.
        if (value.isString() && unit.isUndefined()) {
            // UnitValue("12 cm")
            static const QRegularExpression form(QStringLiteral("^\\s*([-+0-9.eE]+)\\s*(\\S*)\\s*$"));
            const auto match = form.match(value.toString());
            if (!match.hasMatch())
                ScriptBridge::fail(QStringLiteral("Illegal argument: \"12 cm\" expected"), ScriptError::illegalArgument);
            // "12 cm" gives 12 and "cm". A bare "12" also matches, with an empty unit name.
            number = match.captured(1).toDouble();
            name = match.captured(2);
        }
        const QString abbreviated = JsUnitValue::abbreviation(name);
        // An unknown or empty unit does not stop the construction: it is stored as "?".
        // JsUnitValue has no abbreviation for that, so the error comes only when the value is
        // converted or used as a length.
        return bridge().wrap(new JsUnitValue(bridge(), number, abbreviated.isEmpty() ? QStringLiteral("?") : abbreviated));
    });
}

QJSValue JsNatives::newSolidColor()
{
    return bridge().wrap(new JsSolidColor(bridge()));
}

QJSValue JsNatives::newPngSaveOptions()
{
    return bridge().wrap(new JsPngSaveOptions(bridge()));
}

QJSValue JsNatives::newJpegSaveOptions()
{
    return bridge().wrap(new JsJpegSaveOptions(bridge()));
}

QJSValue JsNatives::newActionReference()
{
    return bridge().wrap(new JsActionReference(bridge()));
}

QJSValue JsNatives::newActionDescriptor()
{
    return bridge().wrap(new JsActionDescriptor(bridge()));
}

#include "moc_js_natives.cpp"
