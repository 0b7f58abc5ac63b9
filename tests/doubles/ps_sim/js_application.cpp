/*
 * Answers the script's calls on the application object by working on the simulated Photoshop state
 * behind the bridge. Documents are handed to scripts as views made from their ids, while the
 * documents themselves stay with the simulator. Bad arguments and failed lookups become script
 * errors inside guarded(), and the Action Manager calls are passed on to ActionTypeIds and
 * ScriptActions.
 */
#include "js_application.h"

#include "action_type_ids.h"
#include "js_document.h"
#include "js_documents.h"
#include "js_file.h"
#include "js_preferences.h"
#include "script_actions.h"
#include "script_bridge.h"
#include "sim_photoshop.h"
#include "sim_picture_files.h"

#include <QFileInfo>

JsApplication::JsApplication(ScriptBridge &bridge)
    : JsObject(bridge, QStringLiteral("Application"))
{
}

// With no document open this raises an error instead of returning null, so a script has to catch
// it or check the documents first.
QJSValue JsApplication::activeDocument()
{
    return bridge().guarded([&] {
        const auto document = bridge().photoshop().active();
        if (!document)
            ScriptBridge::fail(QStringLiteral("No such element"), ScriptError::noSuchElement);
        return JsDocument::view(bridge(), document->id());
    });
}

void JsApplication::setActiveDocument(const QJSValue &document)
{
    bridge().guarded([&] {
        const auto *target = bridge().as<JsDocument>(document);
        if (!target)
            ScriptBridge::fail(QStringLiteral("Illegal argument: a Document expected"), ScriptError::illegalArgument);
        // The script object carries only an id, so open() looks up the document before it is
        // activated.
        bridge().photoshop().activate(bridge().open(target->documentId())->id());
        return QJSValue();
    });
}

QJSValue JsApplication::documents()
{
    return bridge().cached(QStringLiteral("documents"), [&] { return new JsDocuments(bridge()); });
}

QJSValue JsApplication::preferences()
{
    return bridge().cached(QStringLiteral("preferences"), [&] { return new JsPreferences(bridge()); });
}

QJSValue JsApplication::displayDialogs()
{
    return bridge().guarded([&] { return bridge().constant(QStringLiteral("DialogModes"), bridge().photoshop().displayDialogs); });
}

void JsApplication::setDisplayDialogs(const QJSValue &mode)
{
    bridge().guarded([&] {
        // The mode is assigned only after requireConstant() has returned, so a refused value
        // leaves the old mode in place.
        bridge().photoshop().displayDialogs = bridge().requireConstant(mode, QStringLiteral("DialogModes"), 0, QStringLiteral("displayDialogs"));
        return QJSValue();
    });
}

// Checks run from the argument types to the file's contents, and the document is created only when
// all have passed. A failed open therefore adds nothing to the simulator and uses up no document
// id.
QJSValue JsApplication::open(const QJSValue &file, const QJSValue &as, const QJSValue &asSmartObject)
{
    return bridge().guarded([&] {
        const auto *source = bridge().as<JsFile>(file);
        if (!source)
            ScriptBridge::fail(QStringLiteral("Illegal argument - argument 1: File expected"), ScriptError::illegalArgument);
        if (!as.isUndefined() || asSmartObject.toBool())
            ScriptBridge::notSimulated(QStringLiteral("Opening as another format or as a smart object"));
        // Tested apart from reading, so that a missing file and an unreadable picture give
        // different messages. A folder also fails here, as isFile() is false for it.
        if (!QFileInfo(source->path()).isFile())
            ScriptBridge::general(QStringLiteral("could not open ") + source->path() + QStringLiteral(": the file does not exist"));
        std::optional<SimRaster> pixels = SimPictureFiles::read(source->path());
        if (!pixels)
            ScriptBridge::general(QStringLiteral("could not open ") + source->path() + QStringLiteral(": not a PNG or JPEG picture"));
        SimPhotoshop &photoshop = bridge().photoshop();
        auto document = std::make_unique<SimDocument>(photoshop.nextDocumentId(), QFileInfo(source->path()).fileName(),
                                                      pixels->size(), pixels->mode(), pixels->bits(), 72.0);
        document->setFilePath(source->path());
        // A picture with transparency opens as a plain layer, an opaque one as the background.
        const bool opaque = !pixels->hasAlpha();
        // The raster is moved into the layer here, so its size, mode, depth and alpha had to be
        // read above.
        document->appendLayer(opaque ? QStringLiteral("Background") : QStringLiteral("Layer 0"), std::move(*pixels), opaque);
        // add() takes over the document and leaves the local pointer null, so the id has to come
        // from what add() returns.
        return JsDocument::view(bridge(), photoshop.add(std::move(document))->id());
    });
}

// A code that fromCharId() cannot convert is an error, unlike in stringIDToTypeID(), which has no
// failure path.
QJSValue JsApplication::charIDToTypeID(const QJSValue &code)
{
    return bridge().guarded([&] {
        const auto id = ActionTypeIds::fromCharId(code.toString());
        if (!id)
            ScriptBridge::fail(QStringLiteral("Illegal argument: a four-character code expected"), ScriptError::illegalArgument);
        return QJSValue(*id);
    });
}

QJSValue JsApplication::stringIDToTypeID(const QJSValue &name)
{
    return ActionTypeIds::fromStringId(name.toString());
}

QJSValue JsApplication::typeIDToStringID(const QJSValue &id)
{
    return ActionTypeIds::toStringId(id.toInt());
}

QJSValue JsApplication::typeIDToCharID(const QJSValue &id)
{
    return ActionTypeIds::toCharId(id.toInt());
}

QJSValue JsApplication::executeAction(const QJSValue &event, const QJSValue &descriptor, const QJSValue &dialogs)
{
    return ScriptActions::execute(bridge(), event, descriptor, dialogs);
}

QJSValue JsApplication::executeActionGet(const QJSValue &reference)
{
    return ScriptActions::get(bridge(), reference);
}

#include "moc_js_application.cpp"
