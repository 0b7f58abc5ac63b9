#include "core/redactor.h"

#include <QSet>

#include <algorithm>
#include <array>

namespace {

QSet<QString> &secrets()
{
    static QSet<QString> values;
    return values;
}

// Registered secrets shorter than this are too likely to occur by chance to be replaced anywhere.
constexpr qsizetype shortestHiddenSecret = 6;
// Base64 runs at least this long are shortened to their first few characters.
constexpr qsizetype longBase64Run = 160;
constexpr qsizetype base64HeadKept = 16;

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

constexpr std::array<quint8, 128> classes = classTable();

inline bool is(char16_t c, Class cls)
{
    return c < 128 && (classes[c] & cls) != 0;
}

inline char16_t asciiLower(char16_t c)
{
    return c >= 'A' && c <= 'Z' ? char16_t(c + ('a' - 'A')) : c;
}

// Whether `text` holds the lower-case ASCII `word` at `at`, in any case.
bool wordAt(const char16_t *text, qsizetype size, qsizetype at, std::u16string_view word)
{
    if (size - at < qsizetype(word.size()))
        return false;
    for (size_t i = 0; i < word.size(); ++i) {
        if (asciiLower(text[at + qsizetype(i)]) != word[i])
            return false;
    }
    return true;
}

// Whether a key names a secret: it holds one of these words, in any case.
bool namesSecret(const char16_t *key, qsizetype size)
{
    static constexpr std::u16string_view words[] = {u"token", u"password", u"passwd", u"pwd", u"secret"};
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = asciiLower(key[i]);
        if (c != u't' && c != u'p' && c != u's')
            continue;
        for (const std::u16string_view word : words) {
            if (word.front() == c && wordAt(key, size, i, word))
                return true;
        }
    }
    return false;
}

// The end of the quoted value opening at `open`. A value whose closing quote is missing (a text cut
// short) runs to the end, so what is left of it is hidden too.
qsizetype quotedEnd(const char16_t *text, qsizetype size, qsizetype open, bool escapes)
{
    const char16_t quote = text[open];
    for (qsizetype i = open + 1; i < size; ++i) {
        if (escapes && text[i] == u'\\')
            ++i;
        else if (text[i] == quote)
            return i + 1;
    }
    return size;
}

// Builds a copy of a text with some of its ranges replaced, copying nothing when none is.
class Rewrite {
public:
    explicit Rewrite(const QString &input)
        : m_input(input)
    {
    }
    void replace(qsizetype from, qsizetype to, QStringView with)
    {
        if (!m_changed)
            m_out.reserve(m_input.size());
        m_changed = true;
        m_out.append(QStringView(m_input).sliced(m_copied, from - m_copied));
        m_out.append(with);
        m_copied = to;
    }
    QString result()
    {
        if (!m_changed)
            return m_input;
        m_out.append(QStringView(m_input).sliced(m_copied));
        return std::move(m_out);
    }

private:
    const QString &m_input;
    QString m_out;
    qsizetype m_copied = 0;
    bool m_changed = false;
};

// key (optionally quoted), ":" or "=", then a quoted or a bare value: the value becomes "***".
// The scan goes from separator to separator (found with Qt's vectorised search) and reads each key
// backwards from its separator: a key never reaches back past the previous separator or the value
// hidden last, so every character is read a few times at most, and a picture, which holds no
// separator but its padding, is crossed at memchr speed.
QString hideKeyValues(const QString &input)
{
    const QStringView view(input);
    const auto *s = reinterpret_cast<const char16_t *>(input.utf16());
    const qsizetype n = input.size();
    Rewrite out(input);
    qsizetype colon = view.indexOf(u':');
    qsizetype equals = view.indexOf(u'=');
    qsizetype from = 0;     // where the next separator is looked for
    qsizetype hiddenEnd = 0; // a key never reaches back into the value hidden last
    for (;;) {
        if (colon >= 0 && colon < from)
            colon = view.indexOf(u':', from);
        if (equals >= 0 && equals < from)
            equals = view.indexOf(u'=', from);
        const qsizetype separator = colon < 0 ? equals : equals < 0 ? colon : std::min(colon, equals);
        if (separator < 0)
            break;
        from = separator + 1;

        qsizetype keyEnd = separator;
        while (keyEnd > hiddenEnd && is(s[keyEnd - 1], space))
            --keyEnd;
        char16_t quote = 0;
        if (keyEnd > hiddenEnd && (s[keyEnd - 1] == u'"' || s[keyEnd - 1] == u'\''))
            quote = s[--keyEnd];
        qsizetype keyStart = keyEnd;
        while (keyStart > hiddenEnd && is(s[keyStart - 1], keyChar))
            --keyStart;
        if (keyStart == keyEnd || !namesSecret(s + keyStart, keyEnd - keyStart))
            continue;
        // A closing quote after the key needs its opening one.
        if (quote != 0 && (keyStart == hiddenEnd || s[keyStart - 1] != quote))
            continue;

        qsizetype at = separator + 1;
        while (at < n && is(s[at], space))
            ++at;
        const qsizetype valueStart = at;
        QStringView mask;
        if (at < n && s[at] == u'"') {
            at = quotedEnd(s, n, at, true);
            mask = u"\"***\"";
        } else if (at < n && s[at] == u'\'') {
            at = quotedEnd(s, n, at, false);
            mask = u"'***'";
        } else {
            while (at < n && !is(s[at], bareValueEnd))
                ++at;
            if (at == valueStart)
                continue;
            mask = u"***";
        }
        out.replace(valueStart, at, mask);
        from = hiddenEnd = at;
    }
    return out.result();
}

// The next "bearer", in any case, at or after `from`; -1 when there is none. A Horspool search: it
// reads about one character in six of a picture.
qsizetype findBearer(const char16_t *text, qsizetype size, qsizetype from)
{
    static constexpr std::u16string_view word = u"bearer";
    constexpr qsizetype last = qsizetype(word.size()) - 1;
    // How far the word may move when the character under its last letter is c.
    static constexpr std::array<quint8, 128> shifts = [] {
        std::array<quint8, 128> table{};
        table.fill(quint8(word.size()));
        for (qsizetype i = 0; i < last; ++i) {
            table[word[i]] = quint8(last - i);
            table[word[i] - ('a' - 'A')] = quint8(last - i);
        }
        return table;
    }();
    for (qsizetype at = from; at + last < size;) {
        const char16_t c = text[at + last];
        if (asciiLower(c) == u'r' && wordAt(text, size, at, word))
            return at;
        at += c < 128 ? shifts[c] : word.size();
    }
    return -1;
}

// "Bearer" and blanks, then the credential: the credential becomes "***".
QString hideBearers(const QString &input)
{
    const auto *s = reinterpret_cast<const char16_t *>(input.utf16());
    const qsizetype n = input.size();
    Rewrite out(input);
    for (qsizetype found = findBearer(s, n, 0); found >= 0;) {
        qsizetype at = found + 6;
        const qsizetype blanks = at;
        while (at < n && is(s[at], space))
            ++at;
        const qsizetype credential = at;
        while (at < n && is(s[at], bearerChar))
            ++at;
        if (credential > blanks && at > credential) {
            out.replace(credential, at, u"***");
            found = findBearer(s, n, at);
        } else {
            found = findBearer(s, n, found + 1);
        }
    }
    return out.result();
}

QString hideRegisteredSecrets(QString text)
{
    for (const QString &secret : std::as_const(secrets())) {
        if (secret.size() >= shortestHiddenSecret)
            text.replace(secret, QStringLiteral("***"));
    }
    return text;
}

// Runs of Base64 characters (and their "=" padding) that long are pictures or other binary data.
QString shortenBase64Runs(const QString &input)
{
    if (input.size() < longBase64Run)
        return input;
    const auto *s = reinterpret_cast<const char16_t *>(input.utf16());
    const qsizetype n = input.size();
    Rewrite out(input);
    qsizetype i = 0;
    while (i < n) {
        if (!is(s[i], base64Char)) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < n && is(s[i], base64Char))
            ++i;
        if (i - start < longBase64Run)
            continue;
        for (int pad = 0; pad < 2 && i < n && s[i] == u'='; ++pad)
            ++i;
        out.replace(start, i,
                    QStringView(input).sliced(start, base64HeadKept).toString()
                        + QStringLiteral("…(%1 chars)").arg(i - start));
    }
    return out.result();
}

// Moves a cut back to the start of any registered secret it would split, so that a head never
// ends with part of one.
qsizetype cutOutsideSecrets(QStringView text, qsizetype cut)
{
    for (bool moved = true; moved;) {
        moved = false;
        for (const QString &secret : std::as_const(secrets())) {
            const qsizetype length = secret.size();
            if (length < shortestHiddenSecret)
                continue;
            // Every occurrence within this window runs over the cut.
            const qsizetype from = std::max<qsizetype>(0, cut - length + 1);
            const qsizetype to = std::min(text.size(), cut + length - 1);
            const qsizetype found = text.sliced(from, to - from).indexOf(secret);
            if (found >= 0) {
                cut = from + found;
                moved = true;
            }
        }
    }
    if (cut > 0 && text[cut - 1].isHighSurrogate())
        --cut;
    return cut;
}

QString headAndLength(QStringView text, qsizetype cut, qsizetype length, QLatin1StringView unit)
{
    // A space before the length keeps it out of a bare value the head may end with.
    return Redactor::text(text.first(cutOutsideSecrets(text, cut)).toString())
        + QStringLiteral(" …(%1 %2 in all)").arg(length).arg(unit);
}

qsizetype longestSecret()
{
    qsizetype longest = 0;
    for (const QString &secret : std::as_const(secrets()))
        longest = std::max(longest, secret.size());
    return longest;
}

// The largest prefix of `utf8` of at most `size` bytes that ends between two characters.
qsizetype utf8Boundary(QByteArrayView utf8, qsizetype size)
{
    size = std::min(size, utf8.size());
    while (size > 0 && size < utf8.size() && (quint8(utf8[size]) & 0xC0) == 0x80)
        --size;
    return size;
}

} // namespace

namespace Redactor {

QString text(const QString &input)
{
    return shortenBase64Runs(hideRegisteredSecrets(hideBearers(hideKeyValues(input))));
}

QString excerpt(QStringView value, qsizetype limit)
{
    if (value.size() <= limit)
        return value.toString();
    // The text past the cut is decoded only as far as a secret that starts before it could reach.
    return headAndLength(value.first(std::min(value.size(), limit + longestSecret())), limit, value.size(),
                         QLatin1StringView("chars"));
}

QString excerpt(QByteArrayView utf8, qsizetype limit)
{
    if (utf8.size() <= limit)
        return QString::fromUtf8(utf8);
    const qsizetype cutBytes = utf8Boundary(utf8, limit);
    // A UTF-16 unit of a secret takes at most three bytes.
    const QString decoded = QString::fromUtf8(utf8.first(utf8Boundary(utf8, cutBytes + 3 * longestSecret())));
    const qsizetype cut = QString::fromUtf8(utf8.first(cutBytes)).size();
    return headAndLength(decoded, cut, utf8.size(), QLatin1StringView("bytes"));
}

void addSecret(const QString &value)
{
    if (!value.isEmpty())
        secrets().insert(value);
}

void forgetSecret(const QString &value)
{
    secrets().remove(value);
}

} // namespace Redactor
