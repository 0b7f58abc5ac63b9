#pragma once

#include <QString>

namespace NumberText {

// The shortest decimal text that reads back as the same double, always with a fraction part for
// finite whole numbers ("1.0", "2.5", "1e+21" stays as is). Stored files and peers expect reals
// written this way.
QString shortestDouble(double value);

// Integer parsing of stored texts: optional blanks around, optional sign, decimal digits or "0x"
// and hexadecimal digits. Sets *ok.
qint64 parseInt(const QString &text, bool *ok);

// Real parsing of stored texts: a decimal number with optional exponent, or Infinity/NaN.
double parseDouble(const QString &text, bool *ok);

// A size for a message: "512 MB", "64 KB", "100 bytes", rounded down to the unit.
QString byteSize(qint64 bytes);

} // namespace NumberText
