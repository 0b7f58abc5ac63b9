#pragma once

#include "js_object.h"

#include <QJSValue>

// What the global constructors of a simulated script call (File, UnitValue, SolidColor, ...).
// Scripts never see this object itself.
class JsNatives : public JsObject {
    Q_OBJECT

public:
    explicit JsNatives(ScriptBridge &bridge);

    Q_INVOKABLE QJSValue newFile(const QJSValue &path, bool asNew);
    Q_INVOKABLE QJSValue newFolder(const QJSValue &path);
    Q_INVOKABLE QJSValue newUnitValue(const QJSValue &value, const QJSValue &unit);
    Q_INVOKABLE QJSValue newSolidColor();
    Q_INVOKABLE QJSValue newPngSaveOptions();
    Q_INVOKABLE QJSValue newJpegSaveOptions();
    Q_INVOKABLE QJSValue newActionReference();
    Q_INVOKABLE QJSValue newActionDescriptor();
};
