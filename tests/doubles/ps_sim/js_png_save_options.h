/*
 * Holds the settings a script hands over with a PNG save, read by scripts as QJSValues and by C++
 * code through compressionLevel.
 */
#pragma once

#include "js_object.h"

#include <QJSValue>

// Photoshop's PNGSaveOptions: compression 0 (none, the default) to 9 (smallest), interlaced.
class JsPngSaveOptions : public JsObject {
    Q_OBJECT
    Q_PROPERTY(QJSValue compression READ compression WRITE setCompression)
    Q_PROPERTY(QJSValue interlaced READ interlaced WRITE setInterlaced)

public:
    explicit JsPngSaveOptions(ScriptBridge &bridge);

    int compressionLevel() const { return m_compression; }

    QJSValue compression() const { return m_compression; }
    void setCompression(const QJSValue &value);
    QJSValue interlaced() const { return m_interlaced; }
    // Takes a value by JavaScript truthiness, so 0, "" and undefined all switch interlacing off.
    void setInterlaced(const QJSValue &value) { m_interlaced = value.toBool(); }

private:
    int m_compression = 0;
    bool m_interlaced = false;
};
