/*
 * Builds a reference as a list of parts in the order of the script's calls. Each public method
 * packs its arguments into one Part and also passes the raw ids to the private put(), which checks
 * them before it appends.
 */
#include "js_action_reference.h"

#include "script_bridge.h"

JsActionReference::JsActionReference(ScriptBridge &bridge)
    : JsObject(bridge, QStringLiteral("ActionReference"))
{
}

// The ids are tested in their raw form because the Part already holds them converted, and toInt()
// would have turned ordinary text into 0. One bad id leaves m_parts as it was.
QJSValue JsActionReference::put(Part part, std::initializer_list<QJSValue> ids)
{
    return bridge().guarded([&] {
        for (const QJSValue &id : ids) {
            if (!id.isNumber())
                ScriptBridge::fail(QStringLiteral("Illegal argument: a type id (a number) expected"),
                                   ScriptError::illegalArgument);
        }
        m_parts.append(part);
        return QJSValue();
    });
}

QJSValue JsActionReference::putProperty(const QJSValue &desiredClass, const QJSValue &value)
{
    return put({Part::property, desiredClass.toInt(), value.toInt(), 0, {}}, {desiredClass, value});
}

QJSValue JsActionReference::putEnumerated(const QJSValue &desiredClass, const QJSValue &enumType, const QJSValue &value)
{
    return put({Part::enumerated, desiredClass.toInt(), enumType.toInt(), value.toInt(), {}}, {desiredClass, enumType, value});
}

QJSValue JsActionReference::putIdentifier(const QJSValue &desiredClass, const QJSValue &value)
{
    return put({Part::identifier, desiredClass.toInt(), 0, value.toInt(), {}}, {desiredClass, value});
}

QJSValue JsActionReference::putIndex(const QJSValue &desiredClass, const QJSValue &value)
{
    return put({Part::index, desiredClass.toInt(), 0, value.toInt(), {}}, {desiredClass, value});
}

// Only the class is checked as a number, since the name itself is text.
QJSValue JsActionReference::putName(const QJSValue &desiredClass, const QJSValue &value)
{
    return put({Part::name, desiredClass.toInt(), 0, 0, value.toString()}, {desiredClass});
}

#include "moc_js_action_reference.cpp"
