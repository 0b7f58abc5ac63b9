#pragma once

#include "js_object.h"

#include <QJSValue>

// ExtendScript's Folder as the library uses it. create() makes one folder: its parent must exist.
class JsFolder : public JsObject {
    Q_OBJECT
    Q_PROPERTY(bool exists READ exists)
    Q_PROPERTY(QString fsName READ fsName)
    Q_PROPERTY(QString fullName READ fsName)
    Q_PROPERTY(QString name READ name)
    Q_PROPERTY(QJSValue parent READ parent)
    Q_PROPERTY(QString error READ error)

public:
    JsFolder(ScriptBridge &bridge, const QString &path);

    bool exists() const;
    QString fsName() const { return m_path; }
    QString name() const;
    QJSValue parent();
    QString error() const { return m_error; }

    Q_INVOKABLE bool create();
    Q_INVOKABLE bool remove();

private:
    QString m_path;
    QString m_error;
};
