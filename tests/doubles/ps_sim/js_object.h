#pragma once

#include <QObject>
#include <QString>

class ScriptBridge;

// Base of every object a simulated script sees. Scripts reach exactly the Q_PROPERTYs and
// Q_INVOKABLEs a subclass declares (through ScriptBridge's strict view): they are the members of
// the Photoshop scripting class named `typename`, with its names and argument forms.
class JsObject : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString typename READ typeName CONSTANT)

public:
    JsObject(ScriptBridge &bridge, const QString &typeName);

    QString typeName() const { return m_typeName; }

protected:
    ScriptBridge &bridge() const { return m_bridge; }

private:
    ScriptBridge &m_bridge;
    QString m_typeName;
};
