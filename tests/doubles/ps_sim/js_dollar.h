#pragma once

#include "js_object.h"

#include <QJSValue>

// ExtendScript's `$` as far as scripts print with it: writeln and write go to the simulated
// Photoshop's console.
class JsDollar : public JsObject {
    Q_OBJECT
    Q_CLASSINFO("variadic", "write writeln")

public:
    explicit JsDollar(ScriptBridge &bridge);

    Q_INVOKABLE QJSValue write(const QJSValue &texts);
    Q_INVOKABLE QJSValue writeln(const QJSValue &texts);
};
