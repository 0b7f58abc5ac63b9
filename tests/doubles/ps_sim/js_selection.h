#pragma once

#include "js_object.h"

#include <QJSValue>

// Photoshop's Selection of one document: its bounds, making and changing it, storing it in and
// loading it from alpha channels, filling through it and copying what it covers.
class JsSelection : public JsObject {
    Q_OBJECT
    Q_PROPERTY(QJSValue bounds READ bounds)

public:
    static QJSValue view(ScriptBridge &bridge, int documentId);

    JsSelection(ScriptBridge &bridge, int documentId);

    QJSValue bounds();

    Q_INVOKABLE QJSValue select(const QJSValue &region, const QJSValue &type, const QJSValue &feather,
                                const QJSValue &antiAlias);
    Q_INVOKABLE QJSValue selectAll();
    Q_INVOKABLE QJSValue deselect();
    Q_INVOKABLE QJSValue invert();
    Q_INVOKABLE QJSValue store(const QJSValue &into, const QJSValue &combination);
    Q_INVOKABLE QJSValue load(const QJSValue &from, const QJSValue &combination, const QJSValue &inverting);
    Q_INVOKABLE QJSValue fill(const QJSValue &fillType, const QJSValue &mode, const QJSValue &opacity,
                              const QJSValue &preserveTransparency);
    Q_INVOKABLE QJSValue copy(const QJSValue &merge);

private:
    int m_document;
};
