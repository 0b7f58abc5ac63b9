#pragma once

#include "core/json_fwd.h"

#include <QString>

// Fills the "${key}" placeholders of a script. A value cannot change what the script does: a text
// becomes escaped string content (the library puts its placeholder inside quotes), a number comes
// only from a number, a list is a list of such values. The escapes are those of JSON, plus "/" (no
// "*/" or "</" can appear) and the two line separators, so the filled parameter literal is still
// JSON and still ES3 string content.
class JsxScriptFiller {
public:
    // `fill` is an object; its entries name the placeholders. Each placeholder is replaced once, in
    // one pass, so a value that contains "${...}" is never filled again. Placeholders of other
    // keys stay as they are.
    static QString fill(const QString &script, const Json &fill);

    // The text one value takes in the script.
    static QString valueText(const Json &value);
    static QString escapeText(const QString &text);
};
