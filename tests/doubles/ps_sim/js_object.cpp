/*
 * Keeps the bridge by reference, so the bridge must outlive the object.
 */
#include "js_object.h"

JsObject::JsObject(ScriptBridge &bridge, const QString &typeName)
    : m_bridge(bridge)
    , m_typeName(typeName)
{
}

#include "moc_js_object.cpp"
