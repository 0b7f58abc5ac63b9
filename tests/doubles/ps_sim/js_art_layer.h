#pragma once

#include "js_object.h"

#include <QJSValue>

struct SimLayer;

// Photoshop's ArtLayer: name, visibility, opacity, the bounds of its pixels, and moving, scaling,
// restacking and deleting it.
class JsArtLayer : public JsObject {
    Q_OBJECT
    Q_PROPERTY(QJSValue name READ name WRITE setName)
    Q_PROPERTY(QJSValue visible READ visible WRITE setVisible)
    Q_PROPERTY(QJSValue opacity READ opacity WRITE setOpacity)
    Q_PROPERTY(QJSValue bounds READ bounds)
    Q_PROPERTY(QJSValue isBackgroundLayer READ isBackgroundLayer)
    Q_PROPERTY(QJSValue id READ id)

public:
    static QJSValue view(ScriptBridge &bridge, int documentId, int layerId);

    JsArtLayer(ScriptBridge &bridge, int documentId, int layerId);

    int documentId() const { return m_document; }
    int layerId() const { return m_layer; }

    QJSValue name();
    void setName(const QJSValue &name);
    QJSValue visible();
    void setVisible(const QJSValue &visible);
    QJSValue opacity();
    void setOpacity(const QJSValue &opacity);
    QJSValue bounds();
    QJSValue isBackgroundLayer();
    QJSValue id();

    Q_INVOKABLE QJSValue translate(const QJSValue &deltaX, const QJSValue &deltaY);
    Q_INVOKABLE QJSValue resize(const QJSValue &horizontal, const QJSValue &vertical, const QJSValue &anchor);
    Q_INVOKABLE QJSValue move(const QJSValue &relativeObject, const QJSValue &insertionLocation);
    Q_INVOKABLE QJSValue remove();

private:
    // The layer, with its document in front when `call` names a change.
    SimLayer &layer(const QString &call = QString()) const;

    int m_document;
    int m_layer;
};
