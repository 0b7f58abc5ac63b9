/*
 * Holds the table of scripting constants and translates a constant's number back into its name.
 * The table is built once, on the first call of all(), and lookups read that same instance.
 * nameOf() scans it in two steps, first for the type and then for the number, because a number
 * means something only within its own type. Both the strings and the numbers are matched exactly.
 */
#include "script_enums.h"

namespace ScriptEnums {

const std::vector<Enumeration> &all()
{
    // A function-local static is built on first use, so code running during another file's static
    // initialisation can call this too. The reference stays valid until program exit. Numbers are
    // neither contiguous nor always counted from 1 (ElementPlacement starts at 0, ColorBlendMode
    // jumps from 9 to 25), so never use a position in the list as the number.
    static const std::vector<Enumeration> enumerations = {
        {"Units", {{"PIXELS", 1}, {"INCHES", 2}, {"CM", 3}, {"MM", 4}, {"POINTS", 5}, {"PICAS", 6}, {"PERCENT", 7}}},
        {"TypeUnits", {{"PIXELS", 1}, {"MM", 4}, {"POINTS", 5}}},
        {"DialogModes", {{"ALL", 1}, {"ERROR", 2}, {"NO", 3}}},
        {"DocumentMode",
         {{"GRAYSCALE", 1}, {"RGB", 2}, {"CMYK", 3}, {"LAB", 4}, {"BITMAP", 5}, {"INDEXEDCOLOR", 6}, {"MULTICHANNEL", 7},
          {"DUOTONE", 8}}},
        {"ChangeMode",
         {{"GRAYSCALE", 1}, {"RGB", 2}, {"CMYK", 3}, {"LAB", 4}, {"BITMAP", 5}, {"INDEXEDCOLOR", 6}, {"MULTICHANNEL", 7}}},
        {"BitsPerChannelType", {{"ONE", 1}, {"EIGHT", 8}, {"SIXTEEN", 16}, {"THIRTYTWO", 32}}},
        {"SaveOptions", {{"SAVECHANGES", 1}, {"DONOTSAVECHANGES", 2}, {"PROMPTTOSAVECHANGES", 3}}},
        {"Extension", {{"NONE", 1}, {"LOWERCASE", 2}, {"UPPERCASE", 3}}},
        {"SelectionType", {{"REPLACE", 1}, {"EXTEND", 2}, {"DIMINISH", 3}, {"INTERSECT", 4}}},
        {"FormatOptions", {{"STANDARDBASELINE", 1}, {"OPTIMIZEDBASELINE", 2}, {"PROGRESSIVE", 3}}},
        {"MatteType",
         {{"NONE", 1}, {"FOREGROUND", 2}, {"BACKGROUND", 3}, {"WHITE", 4}, {"BLACK", 5}, {"SEMIGRAY", 6}, {"NETSCAPE", 7}}},
        {"ElementPlacement", {{"INSIDE", 0}, {"PLACEATBEGINNING", 1}, {"PLACEATEND", 2}, {"PLACEBEFORE", 3}, {"PLACEAFTER", 4}}},
        {"AnchorPosition",
         {{"TOPLEFT", 1}, {"TOPCENTER", 2}, {"TOPRIGHT", 3}, {"MIDDLELEFT", 4}, {"MIDDLECENTER", 5}, {"MIDDLERIGHT", 6},
          {"BOTTOMLEFT", 7}, {"BOTTOMCENTER", 8}, {"BOTTOMRIGHT", 9}}},
        {"ResampleMethod",
         {{"NONE", 1}, {"NEARESTNEIGHBOR", 2}, {"BILINEAR", 3}, {"BICUBIC", 4}, {"BICUBICSHARPER", 5},
          {"BICUBICSMOOTHER", 6}, {"BICUBICAUTOMATIC", 7}, {"AUTOMATIC", 8}, {"PRESERVEDETAILS", 9}}},
        {"ChannelType", {{"COMPONENT", 1}, {"MASKEDAREA", 2}, {"SELECTEDAREA", 3}, {"SPOTCOLOR", 4}}},
        {"ColorBlendMode", {{"NORMAL", 2}, {"MULTIPLY", 5}, {"SCREEN", 9}, {"CLEAR", 25}}},
        {"DescValueType",
         {{"INTEGERTYPE", 1}, {"DOUBLETYPE", 2}, {"UNITDOUBLE", 3}, {"STRINGTYPE", 4}, {"BOOLEANTYPE", 5},
          {"LISTTYPE", 6}, {"OBJECTTYPE", 7}, {"ENUMERATEDTYPE", 8}, {"REFERENCETYPE", 9}, {"CLASSTYPE", 10},
          {"ALIASTYPE", 11}, {"RAWTYPE", 12}, {"LARGEINTEGERTYPE", 13}}},
    };
    return enumerations;
}

QString nameOf(const QString &type, int number)
{
    for (const Enumeration &enumeration : all()) {
        // The type decides before the number does: 2 is "INCHES" in Units, but TypeUnits has no 2,
        // so the same number there finds no name.
        if (type != QLatin1String(enumeration.type))
            continue;
        for (const auto &[name, value] : enumeration.values) {
            if (value == number)
                return QString::fromLatin1(name);
        }
    }
    // An unknown type and an unknown number end here alike, so a caller can't tell the two apart
    // from the result.
    return {};
}

} // namespace ScriptEnums
