#pragma once

#include "js_object.h"

#include <QJSValue>

// Photoshop's Channels of one document: the colour channels first, then the alpha channels. A
// new channel becomes the targeted channel, as in the Channels palette, so later painting goes
// into it until the script targets the colour channels again.
class JsChannels : public JsObject {
    Q_OBJECT
    Q_PROPERTY(QJSValue length READ length)

public:
    static QJSValue view(ScriptBridge &bridge, int documentId);

    JsChannels(ScriptBridge &bridge, int documentId);

    QJSValue length();
    Q_INVOKABLE QJSValue itemAt(int index);
    Q_INVOKABLE QJSValue getByName(const QJSValue &name);
    Q_INVOKABLE QJSValue add();

private:
    int m_document;
};
