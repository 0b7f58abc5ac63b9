#include "core/redactor.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <vector>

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

// Quotes of a text nested in other texts are escaped once more per level: JSON sent as a text
// inside JSON writes its quotes as \", one level deeper as \\\", and so on. A level is named by the
// backslashes before its quotes (0, 1, 3, 7, ...). What a quote preceded by `run` backslashes is to
// a text of that level:
enum class QuoteRole {
    delimits, // opens or closes a text of the level
    content,  // a quote of a deeper level, or an escaped one: part of the text
    outer,    // a quote of a shallower level: the text the level lives in ends here
};

QuoteRole quoteRole(qsizetype run, qsizetype level)
{
    if (run < level)
        return QuoteRole::outer;
    // Each level doubles the backslashes of the one inside it and adds its own.
    return (run - level) % (2 * level + 2) == 0 ? QuoteRole::delimits : QuoteRole::content;
}

// The end of the double-quoted value whose opening quote, at `open`, belongs to `level`. A value
// whose closing quote is missing (a text cut short) runs to the end, or to the end of the text
// that holds it, so what is left of it is hidden too.
qsizetype quotedEnd(const char16_t *text, qsizetype size, qsizetype open, qsizetype level)
{
    qsizetype run = 0;
    for (qsizetype i = open + 1; i < size; ++i) {
        if (text[i] == u'\\') {
            ++run;
            continue;
        }
        if (text[i] == u'"') {
            switch (quoteRole(run, level)) {
            case QuoteRole::delimits:
                return i + 1;
            case QuoteRole::outer:
                return i - run;
            case QuoteRole::content:
                break;
            }
        }
        run = 0;
    }
    return size;
}

// The end of the single-quoted value opening at `open` (such values know no escapes).
qsizetype singleQuotedEnd(const char16_t *text, qsizetype size, qsizetype open)
{
    for (qsizetype i = open + 1; i < size; ++i) {
        if (text[i] == u'\'')
            return i + 1;
    }
    return size;
}

// The end of the object or list opening at `open`, in a text of `level`: brackets inside its texts
// do not count. One never closed runs to the end, or to the end of the text that holds it.
qsizetype bracketedEnd(const char16_t *text, qsizetype size, qsizetype open, qsizetype level)
{
    qsizetype depth = 0;
    qsizetype run = 0;
    bool inText = false;
    for (qsizetype i = open; i < size; ++i) {
        const char16_t c = text[i];
        if (c == u'\\') {
            ++run;
            continue;
        }
        if (c == u'"') {
            const QuoteRole role = quoteRole(run, level);
            if (role == QuoteRole::outer)
                return i - run;
            if (role == QuoteRole::delimits)
                inText = !inText;
        } else if (!inText && (c == u'{' || c == u'[')) {
            ++depth;
        } else if (!inText && (c == u'}' || c == u']') && --depth == 0) {
            return i + 1;
        }
        run = 0;
    }
    return size;
}

// A stretch of a text to hide, and what shows in its place.
struct Hidden {
    qsizetype from;
    qsizetype to;
    QString mask;
};

// Values of keys naming a secret: a key (optionally quoted, its quotes escaped for the level of
// text it is in), ":" or "=", then a quoted, bracketed or bare value.
// The scan goes from separator to separator (found with Qt's vectorised search) and reads each key
// backwards from its separator: a key never reaches back past the previous separator or the value
// hidden last, so every character is read a few times at most, and a picture, which holds no
// separator but its padding, is crossed at memchr speed.
void findKeyValues(QStringView view, std::vector<Hidden> &hidden)
{
    const auto *s = reinterpret_cast<const char16_t *>(view.utf16());
    const qsizetype n = view.size();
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
        qsizetype level = 0;
        if (keyEnd > hiddenEnd && (s[keyEnd - 1] == u'"' || s[keyEnd - 1] == u'\'')) {
            quote = s[--keyEnd];
            while (keyEnd > hiddenEnd && s[keyEnd - 1] == u'\\') {
                --keyEnd;
                ++level;
            }
        }
        qsizetype keyStart = keyEnd;
        while (keyStart > hiddenEnd && is(s[keyStart - 1], keyChar))
            --keyStart;
        if (keyStart == keyEnd || !namesSecret(s + keyStart, keyEnd - keyStart))
            continue;
        // A closing quote after the key needs its opening one, escaped alike.
        if (quote != 0) {
            const qsizetype open = keyStart - 1;
            if (open - level < hiddenEnd || s[open] != quote)
                continue;
            bool escapedAlike = true;
            for (qsizetype i = 1; i <= level && escapedAlike; ++i)
                escapedAlike = s[open - i] == u'\\';
            if (!escapedAlike)
                continue;
        }

        qsizetype at = separator + 1;
        while (at < n && is(s[at], space))
            ++at;
        const qsizetype valueStart = at;
        qsizetype backslashes = 0;
        while (at + backslashes < n && s[at + backslashes] == u'\\')
            ++backslashes;
        QString mask;
        if (at + backslashes < n && s[at + backslashes] == u'"') {
            at = quotedEnd(s, n, at + backslashes, backslashes);
            const QString escape(backslashes, u'\\');
            mask = escape + QStringLiteral("\"***") + escape + u'"';
        } else if (at < n && s[at] == u'\'') {
            at = singleQuotedEnd(s, n, at);
            mask = QStringLiteral("'***'");
        } else if (at < n && (s[at] == u'{' || s[at] == u'[')) {
            const char16_t open = s[at];
            at = bracketedEnd(s, n, at, level);
            mask = open == u'{' ? QStringLiteral("{***}") : QStringLiteral("[***]");
        } else {
            while (at < n && !is(s[at], bareValueEnd))
                ++at;
            if (at == valueStart)
                continue;
            mask = QStringLiteral("***");
        }
        hidden.push_back({valueStart, at, std::move(mask)});
        from = hiddenEnd = at;
    }
}

// The content of XML elements whose name names a secret (<password>...</password>, <ns:token>),
// up to the element's closing tag, written "</name" or, inside a JSON text, "<\/name". Attributes
// are key values. An element never closed hides the rest of the text.
void findXmlElements(QStringView view, std::vector<Hidden> &hidden)
{
    const auto *s = reinterpret_cast<const char16_t *>(view.utf16());
    const qsizetype n = view.size();
    for (qsizetype lt = view.indexOf(u'<'); lt >= 0 && lt + 1 < n; lt = view.indexOf(u'<', lt + 1)) {
        const qsizetype nameStart = lt + 1;
        qsizetype nameEnd = nameStart;
        while (nameEnd < n && (is(s[nameEnd], keyChar) || s[nameEnd] == u':'))
            ++nameEnd;
        if (nameEnd == nameStart || !namesSecret(s + nameStart, nameEnd - nameStart))
            continue;
        const qsizetype tagEnd = view.indexOf(u'>', nameEnd);
        if (tagEnd < 0)
            return;
        if (s[tagEnd - 1] == u'/')
            continue; // an empty element
        const QStringView name = view.sliced(nameStart, nameEnd - nameStart);
        const qsizetype contentStart = tagEnd + 1;
        // Every occurrence of the name looked at lies in the content hidden, so each character is
        // read once; a name never found again hides the rest and ends the scan.
        qsizetype close = n;
        for (qsizetype found = view.indexOf(name, contentStart); found >= 0; found = view.indexOf(name, found + 1)) {
            const qsizetype after = found + name.size();
            if (after < n && s[after] != u'>' && !is(s[after], space))
                continue;
            if (found - 2 >= contentStart && s[found - 1] == u'/' && s[found - 2] == u'<') {
                close = found - 2;
                break;
            }
            if (found - 3 >= contentStart && s[found - 1] == u'/' && s[found - 2] == u'\\' && s[found - 3] == u'<') {
                close = found - 3;
                break;
            }
        }
        if (close > contentStart)
            hidden.push_back({contentStart, close, QStringLiteral("***")});
        if (close == n)
            return;
        lt = close;
    }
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

// Stretches found by several finders, in order and without overlaps: a stretch inside one already
// hidden goes, one reaching past it widens it.
void sortAndMerge(std::vector<Hidden> &hidden)
{
    std::stable_sort(hidden.begin(), hidden.end(), [](const Hidden &a, const Hidden &b) { return a.from < b.from; });
    std::vector<Hidden> merged;
    merged.reserve(hidden.size());
    for (Hidden &stretch : hidden) {
        if (!merged.empty() && stretch.from < merged.back().to)
            merged.back().to = std::max(merged.back().to, stretch.to);
        else
            merged.push_back(std::move(stretch));
    }
    hidden = std::move(merged);
}

void findSecretValues(QStringView view, std::vector<Hidden> &hidden)
{
    findKeyValues(view, hidden);
    findXmlElements(view, hidden);
    sortAndMerge(hidden);
}

QString hideSecretValues(const QString &input)
{
    std::vector<Hidden> hidden;
    findSecretValues(input, hidden);
    Rewrite out(input);
    for (const Hidden &stretch : hidden)
        out.replace(stretch.from, stretch.to, stretch.mask);
    return out.result();
}

int hexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    const char16_t lower = asciiLower(c);
    if (lower >= u'a' && lower <= u'f')
        return lower - u'a' + 10;
    return -1;
}

// Whether the text holds a percent-encoded ":", "=" or "<": only then can a key or an element be
// percent-encoded in it.
bool hasEncodedSeparator(QStringView view)
{
    for (qsizetype at = view.indexOf(u"%3"); at >= 0 && at + 2 < view.size(); at = view.indexOf(u"%3", at + 1)) {
        const char16_t c = asciiLower(view[at + 2].unicode());
        if (c == u'a' || c == u'd' || c == u'c')
            return true;
    }
    return false;
}

// A percent-encoded query or body (a query inside a parameter, JSON or XML sent as a form value):
// the secrets are found in the decoded text and hidden where they stand in the encoded one, so
// the line keeps its form. Only ASCII is decoded, which is all a key, a quote or a bracket needs;
// the decoded text remembers where each escape stood.
QString hidePercentEncoded(const QString &input)
{
    if (!hasEncodedSeparator(input))
        return input;
    const auto *s = reinterpret_cast<const char16_t *>(input.utf16());
    const qsizetype n = input.size();
    QString decoded;
    decoded.reserve(n);
    std::vector<qsizetype> escapes; // positions in `decoded` of characters that were escapes
    for (qsizetype i = 0; i < n; ++i) {
        if (s[i] == u'%' && i + 2 < n) {
            const int high = hexValue(s[i + 1]);
            const int low = hexValue(s[i + 2]);
            if (high >= 0 && high < 8 && low >= 0) {
                escapes.push_back(decoded.size());
                decoded.append(QChar(char16_t(high * 16 + low)));
                i += 2;
                continue;
            }
        }
        decoded.append(QChar(s[i]));
    }
    std::vector<Hidden> hidden;
    findSecretValues(decoded, hidden);
    if (hidden.empty())
        return input;
    // A position in the decoded text, in the encoded one: each escape before it took two more.
    auto escape = escapes.cbegin();
    const auto encodedAt = [&](qsizetype at) {
        while (escape != escapes.cend() && *escape < at)
            ++escape;
        return at + 2 * (escape - escapes.cbegin());
    };
    Rewrite out(input);
    for (const Hidden &stretch : hidden) {
        static constexpr char16_t hex[] = u"0123456789ABCDEF";
        QString mask;
        for (const QChar c : stretch.mask) {
            if (c == u'*') {
                mask += c;
            } else {
                mask += u'%';
                mask += QChar(hex[(c.unicode() >> 4) & 0xF]);
                mask += QChar(hex[c.unicode() & 0xF]);
            }
        }
        const qsizetype from = encodedAt(stretch.from);
        out.replace(from, encodedAt(stretch.to), mask);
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
    return shortenBase64Runs(hideRegisteredSecrets(hideBearers(hidePercentEncoded(hideSecretValues(input)))));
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
