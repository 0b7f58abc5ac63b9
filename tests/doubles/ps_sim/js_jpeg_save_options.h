/*
 * Holds the settings a script hands over with a JPEG save. Scripts read and write them as
 * QJSValues through the properties, while C++ code reads the plain level and flags.
 */
#pragma once

#include "js_object.h"

#include <QJSValue>

// Photoshop's JPEGSaveOptions: quality 0..12 (3 unless set), embedColorProfile, formatOptions,
// matte (white unless set), scans 3..5.
class JsJpegSaveOptions : public JsObject {
    Q_OBJECT
    Q_PROPERTY(QJSValue quality READ quality WRITE setQuality)
    Q_PROPERTY(QJSValue embedColorProfile READ embedColorProfile WRITE setEmbedColorProfile)
    Q_PROPERTY(QJSValue formatOptions READ formatOptions WRITE setFormatOptions)
    Q_PROPERTY(QJSValue matte READ matte WRITE setMatte)
    Q_PROPERTY(QJSValue scans READ scans WRITE setScans)

public:
    explicit JsJpegSaveOptions(ScriptBridge &bridge);

    int qualityLevel() const { return m_quality; }
    bool isProgressive() const;
    bool matteIsBlack() const;

    QJSValue quality() const { return m_quality; }
    void setQuality(const QJSValue &value);
    QJSValue embedColorProfile() const { return m_embedProfile; }
    // Follows JavaScript truthiness and refuses nothing: even the string "false" switches the
    // profile on.
    void setEmbedColorProfile(const QJSValue &value) { m_embedProfile = value.toBool(); }
    QJSValue formatOptions();
    void setFormatOptions(const QJSValue &value);
    QJSValue matte();
    void setMatte(const QJSValue &value);
    QJSValue scans() const { return m_scans; }
    void setScans(const QJSValue &value);

private:
    int m_quality = 3;
    bool m_embedProfile = false;
    // Neither 1 here nor 4 for the matte equals the numbers that isProgressive and matteIsBlack
    // look for, so both answer false until a script sets them.
    int m_format = 1;
    int m_matte = 4;
    int m_scans = 3;
};
