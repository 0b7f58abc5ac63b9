#pragma once

#include "js_layers.h"

// Photoshop's ArtLayers collection: the layers, and add(), which puts a new empty layer directly
// above the active layer (not on top of the stack) and makes it active.
class JsArtLayers : public JsLayers {
    Q_OBJECT

public:
    static QJSValue view(ScriptBridge &bridge, int documentId);

    JsArtLayers(ScriptBridge &bridge, int documentId);

    Q_INVOKABLE QJSValue add();
};
