#pragma once

#include <QByteArray>
#include <QString>

#include <iosfwd>

// How GoogleTest shows Qt's strings in a failed expectation. Without these it takes them for
// containers of unknown elements and prints their raw bytes. A text reads as itself, quoted, with
// what cannot be seen (controls, format characters, spaces other than the ASCII one, a lone
// surrogate) escaped, so two texts that look alike show where they differ. Bytes read as
// GoogleTest prints a std::string. A long value is cut, with its length: a failed comparison of
// two pictures' bytes must not print megabytes.
// Found through the GoogleTest header's own hook (gtest_custom/), so every test sees them.
void PrintTo(const QString &text, std::ostream *out);
void PrintTo(const QByteArray &bytes, std::ostream *out);
