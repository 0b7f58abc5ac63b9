#pragma once

#include "js_object.h"

#include <QJSValue>

#include <utility>

// ExtendScript's UnitValue: a number with a unit. "px" and "%" have no size of their own: they
// convert through baseUnit, 1/72 inch unless set, whatever a document's resolution is; so a
// script that reads lengths in another ruler unit and asks for "px" gets the wrong number.
class JsUnitValue : public JsObject {
    Q_OBJECT
    Q_PROPERTY(double value READ value WRITE setValue)
    Q_PROPERTY(QString type READ type)
    Q_PROPERTY(QJSValue baseUnit READ baseUnit)

public:
    JsUnitValue(ScriptBridge &bridge, double value, const QString &unit);

    double value() const { return m_value; }
    void setValue(double value) { m_value = value; }
    QString type() const { return m_unit; }
    QJSValue baseUnit();

    Q_INVOKABLE QJSValue as(const QJSValue &unit);
    Q_INVOKABLE QJSValue convert(const QJSValue &unit);
    Q_INVOKABLE QString toString() const;
    Q_INVOKABLE double valueOf() const;

    // The abbreviation of a unit name ("pixels" -> "px"); empty when unknown.
    static QString abbreviation(const QString &unit);
    // This length in pixels of a document of `resolution` ppi whose side is `extent` pixels.
    double pixelsIn(double resolution, double extent) const;
    // A plain number in ruler unit `ruler` (Units constant) in pixels, and back.
    static double rulerToPixels(double value, int ruler, double resolution, double extent);
    static std::pair<double, QString> pixelsToRuler(double pixels, int ruler, double resolution, double extent);

private:
    double inUnit(const QString &unit) const;

    double m_value;
    QString m_unit;
};
