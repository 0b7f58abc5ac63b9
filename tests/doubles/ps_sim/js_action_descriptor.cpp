/*
 * Keeps typed values under integer keys and hands each one back only through the getter of its own
 * type. The put methods all go through put(), which fills a hash for lookup and a list that
 * remembers the order of first insertion. The typed getters go through entry(), which raises a
 * script error for an absent key or another type, so they call it inside the bridge's guarded().
 */
#include "js_action_descriptor.h"

#include "action_type_ids.h"
#include "script_bridge.h"
#include "script_enums.h"

namespace {

// Error number sent with the message for an absent key, shared by entry() and getType().
constexpr int missingProperty = 8500;

QString valueTypeName(JsActionDescriptor::Type type)
{
    return ScriptEnums::nameOf(QStringLiteral("DescValueType"), int(type));
}

} // namespace

JsActionDescriptor::JsActionDescriptor(ScriptBridge &bridge)
    : JsObject(bridge, QStringLiteral("ActionDescriptor"))
{
}

// Putting a key again replaces its type, value and unit but keeps its place in m_order. Keys put
// as 7, 9, 7 leave the order 7, 9 and a count of 2.
void JsActionDescriptor::put(int key, Type type, const QVariant &value, int unit)
{
    // This test has to come before the insert, which would make a new key look known and keep it
    // out of m_order.
    if (!m_entries.contains(key))
        m_order.append(key);
    m_entries.insert(key, Entry{type, value, unit});
}

// The reference points into m_entries and holds only until the next put, so the getters copy the
// value out at once.
const JsActionDescriptor::Entry &JsActionDescriptor::entry(const QJSValue &key, Type wanted) const
{
    const auto found = m_entries.constFind(key.toInt());
    if (found == m_entries.constEnd())
        ScriptBridge::fail(QStringLiteral("The requested property does not exist."), missingProperty);
    // Types are compared strictly, with no conversion: an integer 5 read with getDouble() fails.
    if (found->type != wanted)
        ScriptBridge::general(QStringLiteral("the key '") + ActionTypeIds::toStringId(key.toInt()) + QStringLiteral("' holds a ")
                              + valueTypeName(found->type) + QStringLiteral(" value, not a ") + valueTypeName(wanted));
    return *found;
}

QJSValue JsActionDescriptor::hasKey(const QJSValue &key)
{
    return m_entries.contains(key.toInt());
}

// Does its own lookup, because entry() needs an expected type and here the type is the answer.
QJSValue JsActionDescriptor::getType(const QJSValue &key)
{
    return bridge().guarded([&] {
        const auto found = m_entries.constFind(key.toInt());
        if (found == m_entries.constEnd())
            ScriptBridge::fail(QStringLiteral("The requested property does not exist."), missingProperty);
        return bridge().constant(QStringLiteral("DescValueType"), int(found->type));
    });
}

// The index counts in order of first insertion, from 0 to count - 1.
QJSValue JsActionDescriptor::getKey(const QJSValue &index)
{
    return bridge().guarded([&] {
        const int at = index.toInt();
        if (at < 0 || at >= m_order.size())
            ScriptBridge::fail(QStringLiteral("Illegal argument: no key at that index"), ScriptError::illegalArgument);
        return QJSValue(m_order[at]);
    });
}

QJSValue JsActionDescriptor::getDouble(const QJSValue &key)
{
    return bridge().guarded([&] { return QJSValue(entry(key, Type::real).value.toDouble()); });
}

QJSValue JsActionDescriptor::getUnitDoubleValue(const QJSValue &key)
{
    return bridge().guarded([&] { return QJSValue(entry(key, Type::unitReal).value.toDouble()); });
}

// Gives the unit id that putUnitDouble() stored. A value stored by putDouble() has type real and
// fails here.
QJSValue JsActionDescriptor::getUnitDoubleType(const QJSValue &key)
{
    return bridge().guarded([&] { return QJSValue(entry(key, Type::unitReal).unit); });
}

QJSValue JsActionDescriptor::getInteger(const QJSValue &key)
{
    return bridge().guarded([&] { return QJSValue(entry(key, Type::integer).value.toInt()); });
}

QJSValue JsActionDescriptor::getString(const QJSValue &key)
{
    return bridge().guarded([&] { return QJSValue(entry(key, Type::string).value.toString()); });
}

QJSValue JsActionDescriptor::getBoolean(const QJSValue &key)
{
    return bridge().guarded([&] { return QJSValue(entry(key, Type::boolean).value.toBool()); });
}

QJSValue JsActionDescriptor::putDouble(const QJSValue &key, const QJSValue &value)
{
    put(key.toInt(), Type::real, value.toNumber());
    return {};
}

QJSValue JsActionDescriptor::putUnitDouble(const QJSValue &key, const QJSValue &unitId, const QJSValue &value)
{
    put(key.toInt(), Type::unitReal, value.toNumber(), unitId.toInt());
    return {};
}

// toInt() follows JavaScript's 32-bit integer conversion, so 2.9 is stored as 2.
QJSValue JsActionDescriptor::putInteger(const QJSValue &key, const QJSValue &value)
{
    put(key.toInt(), Type::integer, value.toInt());
    return {};
}

QJSValue JsActionDescriptor::putString(const QJSValue &key, const QJSValue &value)
{
    put(key.toInt(), Type::string, value.toString());
    return {};
}

QJSValue JsActionDescriptor::putBoolean(const QJSValue &key, const QJSValue &value)
{
    put(key.toInt(), Type::boolean, value.toBool());
    return {};
}

#include "moc_js_action_descriptor.cpp"
