#pragma once

#include "js_object.h"

#include <QJSValue>

// Photoshop's Preferences as scripts change and restore them: the ruler unit (the unit every
// length of the DOM comes and goes in) and the type unit.
class JsPreferences : public JsObject {
    Q_OBJECT
    Q_PROPERTY(QJSValue rulerUnits READ rulerUnits WRITE setRulerUnits)
    Q_PROPERTY(QJSValue typeUnits READ typeUnits WRITE setTypeUnits)

public:
    explicit JsPreferences(ScriptBridge &bridge);

    QJSValue rulerUnits();
    void setRulerUnits(const QJSValue &units);
    QJSValue typeUnits();
    void setTypeUnits(const QJSValue &units);
};
