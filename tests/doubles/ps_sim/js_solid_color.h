#pragma once

#include "js_object.h"

#include <QJSValue>

class JsRgbColor;

// Photoshop's SolidColor in its RGB model (white until set).
class JsSolidColor : public JsObject {
    Q_OBJECT
    Q_PROPERTY(QJSValue rgb READ rgb)

public:
    explicit JsSolidColor(ScriptBridge &bridge);

    QJSValue rgb();
    double red() const;
    double green() const;
    double blue() const;

private:
    JsRgbColor *m_rgb;
    QJSValue m_rgbView;
};
