/*
 * Declares the application object as scripts see it: properties run through the accessors named in
 * Q_PROPERTY, and calls reach the Q_INVOKABLE methods. Arguments arrive as raw QJSValue, so each
 * implementation does its own type checks and conversions. The class adds no data members, because
 * the state it reads and changes belongs to the simulator behind the bridge.
 */
#pragma once

#include "js_object.h"

#include <QJSValue>

// Photoshop's Application (`app`): the front document (setting it brings a document to the
// front), the open documents, preferences, dialog mode, opening files, and the Action Manager.
class JsApplication : public JsObject {
    Q_OBJECT
    Q_PROPERTY(QJSValue activeDocument READ activeDocument WRITE setActiveDocument)
    Q_PROPERTY(QJSValue documents READ documents)
    Q_PROPERTY(QJSValue preferences READ preferences)
    Q_PROPERTY(QJSValue displayDialogs READ displayDialogs WRITE setDisplayDialogs)
    Q_PROPERTY(QString name READ name)

public:
    explicit JsApplication(ScriptBridge &bridge);

    QJSValue activeDocument();
    // Accepts only a Document object; other values raise an illegal argument error.
    void setActiveDocument(const QJSValue &document);
    QJSValue documents();
    QJSValue preferences();
    QJSValue displayDialogs();
    void setDisplayDialogs(const QJSValue &mode);
    // Has no setter, so the property is read-only for scripts.
    QString name() const { return QStringLiteral("Adobe Photoshop"); }

    Q_INVOKABLE QJSValue open(const QJSValue &file, const QJSValue &as, const QJSValue &asSmartObject);
    Q_INVOKABLE QJSValue charIDToTypeID(const QJSValue &code);
    Q_INVOKABLE QJSValue stringIDToTypeID(const QJSValue &name);
    Q_INVOKABLE QJSValue typeIDToStringID(const QJSValue &id);
    Q_INVOKABLE QJSValue typeIDToCharID(const QJSValue &id);
    Q_INVOKABLE QJSValue executeAction(const QJSValue &event, const QJSValue &descriptor, const QJSValue &dialogs);
    Q_INVOKABLE QJSValue executeActionGet(const QJSValue &reference);
};
