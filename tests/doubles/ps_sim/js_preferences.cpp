/*
 * Lets scripts read and change the ruler and type units. Both live in the simulated Photoshop, not
 * in this object, so a change through one Preferences object shows in every other one on the same
 * bridge and lasts until it is set back.
 */
#include "js_preferences.h"

#include "script_bridge.h"
#include "sim_photoshop.h"

JsPreferences::JsPreferences(ScriptBridge &bridge)
    : JsObject(bridge, QStringLiteral("Preferences"))
{
}

QJSValue JsPreferences::rulerUnits()
{
    return bridge().guarded([&] { return bridge().constant(QStringLiteral("Units"), bridge().photoshop().rulerUnits); });
}

void JsPreferences::setRulerUnits(const QJSValue &units)
{
    bridge().guarded([&] {
        // requireConstant runs before the assignment, so a refused value leaves the unit
        // unchanged.
        bridge().photoshop().rulerUnits = bridge().requireConstant(units, QStringLiteral("Units"), 0, QStringLiteral("rulerUnits"));
        return QJSValue();
    });
}

QJSValue JsPreferences::typeUnits()
{
    return bridge().guarded([&] { return bridge().constant(QStringLiteral("TypeUnits"), bridge().photoshop().typeUnits); });
}

void JsPreferences::setTypeUnits(const QJSValue &units)
{
    bridge().guarded([&] {
        bridge().photoshop().typeUnits = bridge().requireConstant(units, QStringLiteral("TypeUnits"), 0, QStringLiteral("typeUnits"));
        return QJSValue();
    });
}

#include "moc_js_preferences.cpp"
