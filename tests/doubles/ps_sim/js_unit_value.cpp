/*
 * Converts lengths between units for scripts and for the simulation. Unit names are first reduced
 * to abbreviations, and a table of sizes in points then links any two of them. Script conversions
 * (as, convert) know no document, so px and % take a fixed base size there. pixelsIn and the two
 * ruler methods instead receive a resolution and an extent, and so give real document pixels.
 */
#include "js_unit_value.h"

#include "script_bridge.h"

#include <QHash>

namespace {

// Sizes in points; px and % are absent: they take baseUnit's size.
const QHash<QString, double> &points()
{
    // Each size follows from 72 points to the inch: a foot is 12 * 72 = 864, a centimetre 72 /
    // 2.54, about 28.35.
    static const QHash<QString, double> sizes = {
        {QStringLiteral("in"), 72.0},
        {QStringLiteral("ft"), 864.0},
        {QStringLiteral("yd"), 2592.0},
        {QStringLiteral("mi"), 4561920.0},
        {QStringLiteral("mm"), 72.0 / 25.4},
        {QStringLiteral("cm"), 72.0 / 2.54},
        {QStringLiteral("m"), 7200.0 / 2.54},
        {QStringLiteral("km"), 7200000.0 / 2.54},
        {QStringLiteral("pt"), 1.0},
        {QStringLiteral("pc"), 12.0},
        {QStringLiteral("tpt"), 72.0 / 72.27},
        {QStringLiteral("tpc"), 12.0 * 72.0 / 72.27},
        {QStringLiteral("ci"), 4.51165 * 72.0 / 25.4},
    };
    return sizes;
}

constexpr double basePoints = 1.0;  // baseUnit: 1/72 inch

} // namespace

JsUnitValue::JsUnitValue(ScriptBridge &bridge, double value, const QString &unit)
    : JsObject(bridge, QStringLiteral("UnitValue"))
    , m_value(value)
    , m_unit(unit)
{
}

// Maps full names, singular or plural, and abbreviations to the abbreviation, ignoring case and
// outer spaces: " Inches " gives "in". An unknown unit gives an empty string, which callers test
// for.
QString JsUnitValue::abbreviation(const QString &unit)
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("pixel"), QStringLiteral("px")},      {QStringLiteral("pixels"), QStringLiteral("px")},
        {QStringLiteral("inch"), QStringLiteral("in")},       {QStringLiteral("inches"), QStringLiteral("in")},
        {QStringLiteral("centimeter"), QStringLiteral("cm")}, {QStringLiteral("centimeters"), QStringLiteral("cm")},
        {QStringLiteral("millimeter"), QStringLiteral("mm")}, {QStringLiteral("millimeters"), QStringLiteral("mm")},
        {QStringLiteral("point"), QStringLiteral("pt")},      {QStringLiteral("points"), QStringLiteral("pt")},
        {QStringLiteral("pica"), QStringLiteral("pc")},       {QStringLiteral("picas"), QStringLiteral("pc")},
        {QStringLiteral("percent"), QStringLiteral("%")},     {QStringLiteral("foot"), QStringLiteral("ft")},
        {QStringLiteral("feet"), QStringLiteral("ft")},       {QStringLiteral("yard"), QStringLiteral("yd")},
        {QStringLiteral("yards"), QStringLiteral("yd")},      {QStringLiteral("mile"), QStringLiteral("mi")},
        {QStringLiteral("miles"), QStringLiteral("mi")},      {QStringLiteral("meter"), QStringLiteral("m")},
        {QStringLiteral("meters"), QStringLiteral("m")},      {QStringLiteral("kilometer"), QStringLiteral("km")},
        {QStringLiteral("kilometers"), QStringLiteral("km")}, {QStringLiteral("cicero"), QStringLiteral("ci")},
        {QStringLiteral("ciceros"), QStringLiteral("ci")},
    };
    const QString lower = unit.trimmed().toLower();
    // px and % are tested separately because points() leaves them out.
    if (points().contains(lower) || lower == QLatin1String("px") || lower == QLatin1String("%"))
        return lower;
    return names.value(lower);
}

QJSValue JsUnitValue::baseUnit()
{
    // 1/72 inch is one point, in step with basePoints; a change to one needs the other changed
    // too.
    return bridge().wrap(new JsUnitValue(bridge(), 1.0 / 72.0, QStringLiteral("in")));
}

double JsUnitValue::inUnit(const QString &unit) const
{
    const QString to = abbreviation(unit);
    // Both units must be known before size is used, since an unknown target would have size 0 and
    // lead to a division by zero.
    if (to.isEmpty() || abbreviation(m_unit).isEmpty())
        ScriptBridge::fail(QStringLiteral("Conversion error: cannot convert ") + m_unit + QStringLiteral(" to ") + unit);
    auto size = [](const QString &abbreviated) {
        if (abbreviated == QLatin1String("px"))
            return basePoints;
        if (abbreviated == QLatin1String("%"))
            return basePoints / 100.0;
        return points().value(abbreviated);
    };
    // Goes through points: 1 in to cm is 1 * 72 / 28.35, about 2.54. A pixel counts as one point
    // here, so 10 px is 10 pt whatever a document's resolution.
    return m_value * size(abbreviation(m_unit)) / size(to);
}

QJSValue JsUnitValue::as(const QJSValue &unit)
{
    return bridge().guarded([&] { return QJSValue(inUnit(unit.toString())); });
}

QJSValue JsUnitValue::convert(const QJSValue &unit)
{
    return bridge().guarded([&] {
        // Computed before either field changes, because inUnit reads both and may fail; a failed
        // conversion keeps the old value and unit.
        const double converted = inUnit(unit.toString());
        m_value = converted;
        m_unit = abbreviation(unit.toString());
        return QJSValue(true);
    });
}

QString JsUnitValue::toString() const
{
    // QString::number gives six significant digits, so the text can be less exact than valueOf.
    return QString::number(m_value) + QLatin1Char(' ') + m_unit;
}

double JsUnitValue::valueOf() const
{
    return m_value;
}

// The extent is the document's size in pixels along the axis measured and matters only for %: 50 %
// of 800 is 400.
double JsUnitValue::pixelsIn(double resolution, double extent) const
{
    const QString unit = abbreviation(m_unit);
    if (unit == QLatin1String("px"))
        return m_value;
    if (unit == QLatin1String("%"))
        return m_value / 100.0 * extent;
    if (unit.isEmpty())
        ScriptBridge::fail(QStringLiteral("Illegal argument: a length in unknown unit ") + m_unit,
                           ScriptError::illegalArgument);
    // Points to inches to pixels: 2.54 cm is 72 points, one inch, and so 300 pixels at a
    // resolution of 300.
    return m_value * points().value(unit) / 72.0 * resolution;
}

double JsUnitValue::rulerToPixels(double value, int ruler, double resolution, double extent)
{
    // Every ruler scales from zero without an offset, so dividing by the size of one pixel
    // reverses pixelsToRuler. At resolution 72 a pixel is 2.54 / 72 cm, so 2.54 cm gives 72
    // pixels.
    const auto [one, unit] = pixelsToRuler(1.0, ruler, resolution, extent);
    return value / one;
}

std::pair<double, QString> JsUnitValue::pixelsToRuler(double pixels, int ruler, double resolution, double extent)
{
    // The resolution is in pixels per inch and must not be 0.
    const double inches = pixels / resolution;
    switch (ruler) {
    // The case numbers are the values of the script's Units constants kept as the ruler unit.
    case 2:
        return {inches, QStringLiteral("in")};
    case 3:
        return {inches * 2.54, QStringLiteral("cm")};
    case 4:
        return {inches * 25.4, QStringLiteral("mm")};
    case 5:
        return {inches * 72.0, QStringLiteral("pt")};
    case 6:
        // A pica is 12 points, so an inch holds 6.
        return {inches * 6.0, QStringLiteral("pc")};
    case 7:
        // Relative to the extent, which must not be 0; the resolution plays no part.
        return {pixels / extent * 100.0, QStringLiteral("%")};
    // Any other ruler number counts as pixels, so the value passes through unchanged.
    default:
        return {pixels, QStringLiteral("px")};
    }
}

#include "moc_js_unit_value.cpp"
