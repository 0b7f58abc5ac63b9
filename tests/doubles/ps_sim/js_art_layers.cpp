/*
 * Gives scripts a document's layer collection, cached per document, and adds layers to it; the
 * rest comes from JsLayers.
 */
#include "js_art_layers.h"

#include "js_art_layer.h"
#include "script_bridge.h"
#include "sim_document.h"

QJSValue JsArtLayers::view(ScriptBridge &bridge, int documentId)
{
    return bridge.cached(QStringLiteral("artLayers:%1").arg(documentId), [&] { return new JsArtLayers(bridge, documentId); });
}

JsArtLayers::JsArtLayers(ScriptBridge &bridge, int documentId)
    : JsLayers(bridge, documentId, QStringLiteral("ArtLayers"))
{
}

QJSValue JsArtLayers::add()
{
    return bridge().guarded([&] {
        // Goes through front() because adding is a change, then wraps the new layer's id in a
        // view.
        const auto doc = bridge().front(documentId(), QStringLiteral("ArtLayers.add"));
        return JsArtLayer::view(bridge(), documentId(), doc->addLayerAboveActive().id);
    });
}

#include "moc_js_art_layers.cpp"
