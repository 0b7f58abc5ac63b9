/*
 * Gives scripts a live list of one document's layers. The object keeps just the document id and
 * looks the document up again on each call, so answers follow layers being added, removed or
 * reordered.
 */
#include "js_layers.h"

#include "js_art_layer.h"
#include "script_bridge.h"
#include "sim_document.h"

QJSValue JsLayers::view(ScriptBridge &bridge, int documentId)
{
    // The id in the key keeps the collections of different documents apart, as in layers:7 and
    // layers:8.
    return bridge.cached(QStringLiteral("layers:%1").arg(documentId), [&] { return new JsLayers(bridge, documentId); });
}

JsLayers::JsLayers(ScriptBridge &bridge, int documentId, const QString &typeName)
    : JsObject(bridge, typeName)
    , m_document(documentId)
{
}

QJSValue JsLayers::length()
{
    return bridge().guarded([&] { return QJSValue(int(bridge().open(m_document)->layers().size())); });
}

QJSValue JsLayers::itemAt(int index)
{
    return bridge().guarded([&] {
        const auto doc = bridge().open(m_document);
        // An index out of range gives undefined, as with a JavaScript array, not an error.
        if (index < 0 || index >= int(doc->layers().size()))
            return QJSValue();
        return JsArtLayer::view(bridge(), m_document, doc->layers()[std::size_t(index)].id);
    });
}

QJSValue JsLayers::getByName(const QJSValue &name)
{
    return bridge().guarded([&] {
        const auto doc = bridge().open(m_document);
        for (const SimLayer &layer : doc->layers()) {
            // The comparison is exact and case-sensitive; among layers of the same name the first
            // in the list wins.
            if (layer.name == name.toString())
                return JsArtLayer::view(bridge(), m_document, layer.id);
        }
        ScriptBridge::fail(QStringLiteral("No such element"), ScriptError::noSuchElement);
    });
}

#include "moc_js_layers.cpp"
