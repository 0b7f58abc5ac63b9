/*
 * Declares the script's side of one document as Qt properties and invokable methods that take and
 * return QJSValue. view() hands out the object, and two private lookups turn its number into the
 * simulated document for the length of a call.
 */
#pragma once

#include "js_object.h"

#include <QJSValue>

#include <memory>

// The forward declaration is enough here because the header only names the type inside shared_ptr;
// code that uses the document includes its header.
class SimDocument;

// Photoshop's Document. Reading works on any open document; every call and every change needs
// the document in front, as Photoshop fails (or acts on the front document) otherwise. Lengths
// come and go in the ruler unit the script set.
class JsDocument : public JsObject {
    Q_OBJECT
    Q_PROPERTY(QJSValue width READ width)
    Q_PROPERTY(QJSValue height READ height)
    Q_PROPERTY(QJSValue resolution READ resolution)
    Q_PROPERTY(QJSValue mode READ mode)
    Q_PROPERTY(QJSValue bitsPerChannel READ bitsPerChannel WRITE setBitsPerChannel)
    Q_PROPERTY(QJSValue name READ name)
    Q_PROPERTY(QJSValue id READ id)
    Q_PROPERTY(QJSValue layers READ layers)
    Q_PROPERTY(QJSValue artLayers READ artLayers)
    Q_PROPERTY(QJSValue channels READ channels)
    Q_PROPERTY(QJSValue componentChannels READ componentChannels)
    Q_PROPERTY(QJSValue activeChannels READ activeChannels WRITE setActiveChannels)
    Q_PROPERTY(QJSValue activeLayer READ activeLayer WRITE setActiveLayer)
    Q_PROPERTY(QJSValue selection READ selection)

public:
    // The one script object of document `id`.
    static QJSValue view(ScriptBridge &bridge, int id);

    // Code that needs the script object goes through view(); constructing one directly would give
    // a second object for the same document.
    JsDocument(ScriptBridge &bridge, int id);

    // Unlike id(), this returns the stored number without looking the document up.
    int documentId() const { return m_id; }

    QJSValue width();
    QJSValue height();
    QJSValue resolution();
    QJSValue mode();
    QJSValue bitsPerChannel();
    // A property setter has no result, so a refusal can reach the script only through the bridge's
    // guarded().
    void setBitsPerChannel(const QJSValue &bits);
    QJSValue name();
    QJSValue id();
    QJSValue layers();
    QJSValue artLayers();
    QJSValue channels();
    QJSValue componentChannels();
    QJSValue activeChannels();
    void setActiveChannels(const QJSValue &channels);
    QJSValue activeLayer();
    void setActiveLayer(const QJSValue &layer);
    QJSValue selection();

    // Parameters are untyped so that the methods can tell undefined from a given value and apply
    // their own defaults.
    Q_INVOKABLE QJSValue duplicate(const QJSValue &name, const QJSValue &mergeLayersOnly);
    Q_INVOKABLE QJSValue crop(const QJSValue &bounds, const QJSValue &angle, const QJSValue &width, const QJSValue &height);
    Q_INVOKABLE QJSValue flatten();
    Q_INVOKABLE QJSValue saveAs(const QJSValue &file, const QJSValue &options, const QJSValue &asCopy,
                                const QJSValue &extensionType);
    Q_INVOKABLE QJSValue close(const QJSValue &saving);
    Q_INVOKABLE QJSValue paste(const QJSValue &intoSelection);
    Q_INVOKABLE QJSValue changeMode(const QJSValue &mode, const QJSValue &options);
    Q_INVOKABLE QJSValue resizeImage(const QJSValue &width, const QJSValue &height, const QJSValue &resolution,
                                     const QJSValue &resampleMethod, const QJSValue &amount);
    Q_INVOKABLE QJSValue resizeCanvas(const QJSValue &width, const QJSValue &height, const QJSValue &anchor);

private:
    // For reading: the document need not be in front.
    std::shared_ptr<SimDocument> document() const;
    // For changes and calls; `call` is the member's name without "Document.".
    std::shared_ptr<SimDocument> front(const QString &call) const;

    // A number and not a pointer, so this object does not keep the document alive.
    int m_id;
};
