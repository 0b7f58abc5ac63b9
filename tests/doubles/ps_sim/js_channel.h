#pragma once

#include "js_object.h"

#include <QJSValue>

// Photoshop's Channel: a colour channel of the document's mode or an alpha channel.
class JsChannel : public JsObject {
    Q_OBJECT
    Q_PROPERTY(QJSValue name READ name WRITE setName)
    Q_PROPERTY(QJSValue kind READ kind)

public:
    static QJSValue component(ScriptBridge &bridge, int documentId, int index);
    static QJSValue alpha(ScriptBridge &bridge, int documentId, int channelId);

    // `channelId` 0: the colour channel `component`.
    JsChannel(ScriptBridge &bridge, int documentId, int component, int channelId);

    int documentId() const { return m_document; }
    bool isComponent() const { return m_channel == 0; }
    int channelId() const { return m_channel; }

    QJSValue name();
    void setName(const QJSValue &name);
    QJSValue kind();

    Q_INVOKABLE QJSValue remove();

private:
    int m_document;
    int m_component;
    int m_channel;
};
