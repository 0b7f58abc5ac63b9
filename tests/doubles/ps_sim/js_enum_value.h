#pragma once

#include "js_object.h"

// One scripting constant (`Units.PIXELS`): an object whose number is its value. One instance per
// constant and script, so scripts may compare constants with `===`.
class JsEnumValue : public JsObject {
    Q_OBJECT

public:
    JsEnumValue(ScriptBridge &bridge, const QString &type, const QString &name, int number);

    QString type() const { return m_type; }
    int number() const { return m_number; }

    Q_INVOKABLE QString toString() const;
    Q_INVOKABLE int valueOf() const;

private:
    QString m_type;
    QString m_name;
    int m_number;
};
