#pragma once

#include "js_object.h"

#include <QJSValue>

// Photoshop's Documents: the open documents in the order they were opened.
class JsDocuments : public JsObject {
    Q_OBJECT
    Q_PROPERTY(QJSValue length READ length)

public:
    explicit JsDocuments(ScriptBridge &bridge);

    QJSValue length();
    Q_INVOKABLE QJSValue itemAt(int index);
    Q_INVOKABLE QJSValue getByName(const QJSValue &name);
};
