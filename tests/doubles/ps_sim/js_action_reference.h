#pragma once

#include "js_object.h"

#include <QJSValue>
#include <QList>

// Photoshop's ActionReference: a path to an object of the Action Manager, built with put calls.
class JsActionReference : public JsObject {
    Q_OBJECT

public:
    struct Part {
        enum Kind { property, enumerated, identifier, index, name } kind;
        int desiredClass = 0;
        int key = 0;         // property: the key; enumerated: the type
        int value = 0;       // enumerated: the value; identifier and index: the number
        QString text;        // name
    };

    explicit JsActionReference(ScriptBridge &bridge);

    const QList<Part> &parts() const { return m_parts; }

    Q_INVOKABLE QJSValue putProperty(const QJSValue &desiredClass, const QJSValue &value);
    Q_INVOKABLE QJSValue putEnumerated(const QJSValue &desiredClass, const QJSValue &enumType, const QJSValue &value);
    Q_INVOKABLE QJSValue putIdentifier(const QJSValue &desiredClass, const QJSValue &value);
    Q_INVOKABLE QJSValue putIndex(const QJSValue &desiredClass, const QJSValue &value);
    Q_INVOKABLE QJSValue putName(const QJSValue &desiredClass, const QJSValue &value);

private:
    QJSValue put(Part part, std::initializer_list<QJSValue> ids);

    QList<Part> m_parts;
};
