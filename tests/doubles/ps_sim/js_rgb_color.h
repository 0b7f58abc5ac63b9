/*
 * Declares an RGB colour that scripts change through checked properties and C++ code reads as
 * plain doubles.
 */
#pragma once

#include "js_object.h"

#include <QJSValue>

// Photoshop's RGBColor: red, green and blue 0..255, or as hexValue "RRGGBB".
class JsRgbColor : public JsObject {
    Q_OBJECT
    Q_PROPERTY(QJSValue red READ red WRITE setRed)
    Q_PROPERTY(QJSValue green READ green WRITE setGreen)
    Q_PROPERTY(QJSValue blue READ blue WRITE setBlue)
    Q_PROPERTY(QJSValue hexValue READ hexValue WRITE setHexValue)

public:
    explicit JsRgbColor(ScriptBridge &bridge);

    double redValue() const { return m_rgb[0]; }
    double greenValue() const { return m_rgb[1]; }
    double blueValue() const { return m_rgb[2]; }

    QJSValue red() const { return m_rgb[0]; }
    void setRed(const QJSValue &value) { set(0, value); }
    QJSValue green() const { return m_rgb[1]; }
    void setGreen(const QJSValue &value) { set(1, value); }
    QJSValue blue() const { return m_rgb[2]; }
    void setBlue(const QJSValue &value) { set(2, value); }
    QJSValue hexValue() const;
    void setHexValue(const QJSValue &value);

private:
    // Shared by the three component setters; channel is the index into m_rgb and is not checked,
    // so it must be 0 to 2.
    void set(int channel, const QJSValue &value);

    // Doubles, so a component such as 127.5 reads back unrounded; only hexValue rounds.
    double m_rgb[3] = {255, 255, 255};
};
