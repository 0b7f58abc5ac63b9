/*
 * Declares the script's view of a document's layers, found by position or by name.
 */
#pragma once

#include "js_object.h"

#include <QJSValue>

// Photoshop's Layers collection of one document (the top layer first).
class JsLayers : public JsObject {
    Q_OBJECT
    Q_PROPERTY(QJSValue length READ length)

public:
    static QJSValue view(ScriptBridge &bridge, int documentId);

    // A subclass passes its own typeName to appear to scripts as another collection type while
    // reusing these members.
    JsLayers(ScriptBridge &bridge, int documentId, const QString &typeName = QStringLiteral("Layers"));

    QJSValue length();
    Q_INVOKABLE QJSValue itemAt(int index);
    Q_INVOKABLE QJSValue getByName(const QJSValue &name);

protected:
    int documentId() const { return m_document; }

private:
    int m_document;
};
