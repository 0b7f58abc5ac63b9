/*
 * Lets scripts count and find open documents by reading Photoshop's own list on each call, so
 * nothing here can go stale.
 */
#include "js_documents.h"

#include "js_document.h"
#include "script_bridge.h"
#include "sim_photoshop.h"

JsDocuments::JsDocuments(ScriptBridge &bridge)
    : JsObject(bridge, QStringLiteral("Documents"))
{
}

QJSValue JsDocuments::length()
{
    return int(bridge().photoshop().documents().size());
}

QJSValue JsDocuments::itemAt(int index)
{
    const auto &documents = bridge().photoshop().documents();
    // An index outside the list gives undefined, not an error, unlike an unknown name in
    // getByName().
    if (index < 0 || index >= int(documents.size()))
        return {};
    return JsDocument::view(bridge(), documents[std::size_t(index)]->id());
}

QJSValue JsDocuments::getByName(const QJSValue &name)
{
    return bridge().guarded([&] {
        // Names need not be unique; the first match in the list wins.
        for (const auto &document : bridge().photoshop().documents()) {
            if (document->name() == name.toString())
                return JsDocument::view(bridge(), document->id());
        }
        ScriptBridge::fail(QStringLiteral("No such element"), ScriptError::noSuchElement);
    });
}

#include "moc_js_documents.cpp"
