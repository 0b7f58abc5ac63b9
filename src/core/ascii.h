// Ascii: the ASCII character classes and case-blind word matches of the redactor's scanners.

#pragma once

#include <QtGlobal>

#include <array>
#include <string_view>

// The scanners read texts that can be pictures of tens of MB, character by character: these are
// inlined where they are asked, as they were when one file held both scanners.
namespace Ascii {

// ASCII character classes, one bit each.
enum Class : quint8 {
    keyChar = 1,      // [A-Za-z0-9_.-]: a key naming a secret is a run of these
    space = 2,        // what separates a key, its ":" or "=" and its value
    bareValueEnd = 4, // ends a value without quotes: blanks & , ; # " ' } ]
    base64Char = 8,   // [A-Za-z0-9+/]
    bearerChar = 16,  // [A-Za-z0-9._~+/=-]: a bearer credential
};

constexpr std::array<quint8, 128> classTable()
{
    std::array<quint8, 128> table{};
    for (int c = 0; c < 128; ++c) {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        quint8 bits = 0;
        if (alnum || c == '_' || c == '.' || c == '-')
            bits |= keyChar;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r')
            bits |= space | bareValueEnd;
        if (c == '&' || c == ',' || c == ';' || c == '#' || c == '"' || c == '\'' || c == '}' || c == ']')
            bits |= bareValueEnd;
        if (alnum || c == '+' || c == '/')
            bits |= base64Char;
        if (alnum || c == '.' || c == '_' || c == '~' || c == '+' || c == '/' || c == '=' || c == '-')
            bits |= bearerChar;
        table[c] = bits;
    }
    return table;
}

inline constexpr std::array<quint8, 128> classes = classTable();

inline bool is(char16_t c, Class cls)
{
    return c < 128 && (classes[c] & cls) != 0;
}

inline char16_t lower(char16_t c)
{
    return c >= 'A' && c <= 'Z' ? char16_t(c + ('a' - 'A')) : c;
}

// Whether `text` holds the lower-case ASCII `word` at `at`, in any case.
inline bool wordAt(const char16_t *text, qsizetype size, qsizetype at, std::u16string_view word)
{
    if (size - at < qsizetype(word.size()))
        return false;
    for (size_t i = 0; i < word.size(); ++i) {
        if (lower(text[at + qsizetype(i)]) != word[i])
            return false;
    }
    return true;
}

} // namespace Ascii
