/*
 * Gives a scripting constant its two readings, text such as "Units.PIXELS" and a plain number for
 * comparisons and arithmetic.
 */
#include "js_enum_value.h"

JsEnumValue::JsEnumValue(ScriptBridge &bridge, const QString &type, const QString &name, int number)
    : JsObject(bridge, type)
    , m_type(type)
    , m_name(name)
    , m_number(number)
{
}

QString JsEnumValue::toString() const
{
    return m_type + QLatin1Char('.') + m_name;
}

int JsEnumValue::valueOf() const
{
    return m_number;
}

#include "moc_js_enum_value.cpp"
