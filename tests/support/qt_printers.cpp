#include "support/qt_printers.h"

#include <QChar>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>

namespace {

// More than any text or answer a test compares whole; the rest is counted, not shown.
constexpr qsizetype shownUnits = 4096;
constexpr qsizetype shownBytes = 1024;

bool seen(char32_t c)
{
    if (c == U' ')
        return true;
    const QChar::Category category = QChar::category(c);
    // Line and paragraph separators break the message's line; a no-break or wide space looks like
    // one or two ASCII spaces.
    if (category == QChar::Separator_Space || category == QChar::Separator_Line || category == QChar::Separator_Paragraph)
        return false;
    return QChar::isPrint(c);
}

void printCharacter(char32_t c, std::ostream &out)
{
    switch (c) {
    case U'"': out << "\\\""; return;
    case U'\\': out << "\\\\"; return;
    case U'\n': out << "\\n"; return;
    case U'\r': out << "\\r"; return;
    case U'\t': out << "\\t"; return;
    default: break;
    }
    if (seen(c)) {
        out << QString::fromUcs4(&c, 1).toStdString();
        return;
    }
    char escaped[12];
    std::snprintf(escaped, sizeof escaped, c > 0xFFFF ? "\\U%08X" : "\\u%04X", unsigned(c));
    out << escaped;
}

} // namespace

void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"';
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar unit = text.at(i);
        const bool pair = unit.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const qsizetype width = pair ? 2 : 1;
        if (i + width > shownUnits)
            break;
        // A surrogate without its other half is shown as the code unit it is.
        printCharacter(pair ? QChar::surrogateToUcs4(unit, text.at(i + 1)) : char32_t(unit.unicode()), *out);
        i += width;
    }
    *out << '"';
    if (i < text.size())
        *out << "... (" << text.size() << " UTF-16 units in all)";
}

void PrintTo(const QByteArray &bytes, std::ostream *out)
{
    const qsizetype shown = std::min(bytes.size(), shownBytes);
    *out << testing::PrintToString(std::string(bytes.constData(), size_t(shown)));
    if (shown < bytes.size())
        *out << "... (" << bytes.size() << " bytes in all)";
}
