/*
 * Wraps one JsRgbColor as a script's SolidColor; C++ callers read the components straight from it.
 */
#include "js_solid_color.h"

#include "js_rgb_color.h"
#include "script_bridge.h"

JsSolidColor::JsSolidColor(ScriptBridge &bridge)
    : JsObject(bridge, QStringLiteral("SolidColor"))
    , m_rgb(new JsRgbColor(bridge))
{
    // Parenting ties the colour's lifetime to this object, so it needs no delete of its own.
    m_rgb->setParent(this);
}

QJSValue JsSolidColor::rgb()
{
    // Wrapped on first use and kept, so repeated reads of rgb give the same script object.
    if (m_rgbView.isUndefined())
        m_rgbView = bridge().wrap(m_rgb);
    return m_rgbView;
}

double JsSolidColor::red() const
{
    return m_rgb->redValue();
}

double JsSolidColor::green() const
{
    return m_rgb->greenValue();
}

double JsSolidColor::blue() const
{
    return m_rgb->blueValue();
}

#include "moc_js_solid_color.cpp"
