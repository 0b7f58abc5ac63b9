#include "core/redactor.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>
#include <string_view>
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

// Walks the object or list opening at `open`, in a text of `level`, and answers where it ends:
// brackets inside its texts do not count, and one never closed runs to the end, or to the end of
// the text that holds it. `onText(from, to)` sees each text directly inside it, from its opening
// quote to past its closing one.
template<typename OnText>
qsizetype walkBracketed(const char16_t *text, qsizetype size, qsizetype open, qsizetype level, OnText &&onText)
{
    qsizetype depth = 0;
    qsizetype run = 0;
    qsizetype textStart = 0;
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
            if (role == QuoteRole::delimits) {
                inText = !inText;
                if (inText)
                    textStart = i;
                else if (depth == 1)
                    onText(textStart, i + 1);
            }
        } else if (!inText && (c == u'{' || c == u'[')) {
            ++depth;
        } else if (!inText && (c == u'}' || c == u']') && --depth == 0) {
            return i + 1;
        }
        run = 0;
    }
    return size;
}

qsizetype bracketedEnd(const char16_t *text, qsizetype size, qsizetype open, qsizetype level)
{
    return walkBracketed(text, size, open, level, [](qsizetype, qsizetype) {});
}

// A stretch of a text to hide, and what shows in its place.
struct Hidden {
    qsizetype from;
    qsizetype to;
    QString mask;
};

// The value after the separator at `separator` (quoted, bracketed or bare) as the stretch that
// hides it; none for an empty bare value. `level` is that of the key the value belongs to.
std::optional<Hidden> valueAfter(const char16_t *s, qsizetype n, qsizetype separator, qsizetype level)
{
    qsizetype at = separator + 1;
    while (at < n && is(s[at], space))
        ++at;
    const qsizetype valueStart = at;
    qsizetype backslashes = 0;
    while (at + backslashes < n && s[at + backslashes] == u'\\')
        ++backslashes;
    if (at + backslashes < n && s[at + backslashes] == u'"') {
        const QString escape(backslashes, u'\\');
        return Hidden{valueStart, quotedEnd(s, n, at + backslashes, backslashes),
                      escape + QStringLiteral("\"***") + escape + u'"'};
    }
    if (at < n && s[at] == u'\'')
        return Hidden{valueStart, singleQuotedEnd(s, n, at), QStringLiteral("'***'")};
    if (at < n && (s[at] == u'{' || s[at] == u'['))
        return Hidden{valueStart, bracketedEnd(s, n, at, level),
                      s[at] == u'{' ? QStringLiteral("{***}") : QStringLiteral("[***]")};
    while (at < n && !is(s[at], bareValueEnd))
        ++at;
    if (at == valueStart)
        return std::nullopt;
    return Hidden{valueStart, at, QStringLiteral("***")};
}

// Whether a key, in any case, is one of `names`.
bool keyIsOneOf(const char16_t *key, qsizetype size, std::initializer_list<std::u16string_view> names)
{
    return std::any_of(names.begin(), names.end(), [&](std::u16string_view name) {
        return qsizetype(name.size()) == size && wordAt(key, size, 0, name);
    });
}

// Settings and headers are often sent as objects that name their key in one member and carry
// the value in another: {"k":"token","v":"..."}, {"name":"password","value":"..."}.
bool namesPairKey(const char16_t *key, qsizetype size)
{
    return keyIsOneOf(key, size, {u"k", u"key", u"name"});
}

bool namesPairValue(const char16_t *key, qsizetype size)
{
    return keyIsOneOf(key, size, {u"v", u"val", u"value"});
}

// The backslashes right before `at`.
qsizetype backslashesBefore(const char16_t *s, qsizetype at)
{
    qsizetype run = 0;
    while (at - run > 0 && s[at - run - 1] == u'\\')
        ++run;
    return run;
}

// The "{" of the object a member belongs to, read backwards from the member's key (its first
// character at `keyStart`) in a text of `level`; -1 when the key stands in no object.
qsizetype objectStart(const char16_t *s, qsizetype keyStart, qsizetype level)
{
    qsizetype depth = 0;
    for (qsizetype i = keyStart - 1; i >= 0; --i) {
        const char16_t c = s[i];
        if (c == u'"') {
            qsizetype run = backslashesBefore(s, i);
            QuoteRole role = quoteRole(run, level);
            if (role == QuoteRole::outer)
                return -1;
            i -= run;
            if (role == QuoteRole::content)
                continue;
            // A text of this level closes here: everything back to its opening quote is text.
            for (--i; i >= 0; --i) {
                if (s[i] != u'"')
                    continue;
                run = backslashesBefore(s, i);
                role = quoteRole(run, level);
                if (role == QuoteRole::outer)
                    return -1;
                i -= run;
                if (role == QuoteRole::delimits)
                    break;
            }
        } else if (c == u'}' || c == u']') {
            ++depth;
        } else if (c == u'{' || c == u'[') {
            if (depth == 0)
                return c == u'{' ? i : -1;
            --depth;
        }
    }
    return -1;
}

// Hides the values of the members of the object opening at `open` (in a text of `level`) whose
// key names a pair's value. Members of nested objects are left to their own object.
void hidePairValues(const char16_t *s, qsizetype n, qsizetype open, qsizetype level, std::vector<Hidden> &hidden)
{
    walkBracketed(s, n, open, level, [&](qsizetype from, qsizetype to) {
        qsizetype after = to;
        while (after < n && is(s[after], space))
            ++after;
        // The text's own characters end before the escapes of its closing quote.
        const qsizetype contentEnd = to - 1 - level;
        if (after < n && s[after] == u':' && contentEnd > from && namesPairValue(s + from + 1, contentEnd - from - 1)) {
            if (std::optional<Hidden> value = valueAfter(s, n, after, level))
                hidden.push_back(std::move(*value));
        }
    });
}

// Whether the value after `separator` is a text of `level` that names a secret.
bool valueNamesSecret(const char16_t *s, qsizetype n, qsizetype separator, qsizetype level)
{
    qsizetype at = separator + 1;
    while (at < n && is(s[at], space))
        ++at;
    for (qsizetype i = 0; i < level; ++i, ++at) {
        if (at >= n || s[at] != u'\\')
            return false;
    }
    if (at >= n || s[at] != u'"')
        return false;
    const qsizetype end = quotedEnd(s, n, at, level);
    return end - 1 - level > at && namesSecret(s + at + 1, end - 1 - level - at - 1);
}

// Values of keys naming a secret: a key (optionally quoted, its quotes escaped for the level of
// text it is in), ":" or "=", then a quoted, bracketed or bare value. A pair object whose key
// member names a secret has its value member hidden.
// The scan goes from separator to separator (found with Qt's vectorised search) and reads each key
// backwards from its separator: a key never reaches back past the previous separator or the value
// hidden last, so every character is read a few times at most, and a picture, which holds no
// separator but its padding, is crossed at memchr speed. Only a pair object naming a secret is
// read as a whole, once for each member that names one.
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
        if (keyStart == keyEnd)
            continue;
        const bool secretKey = namesSecret(s + keyStart, keyEnd - keyStart);
        const bool pairKey = !secretKey && quote == u'"' && namesPairKey(s + keyStart, keyEnd - keyStart);
        if (!secretKey && !pairKey)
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
        if (pairKey) {
            if (valueNamesSecret(s, n, separator, level)) {
                const qsizetype open = objectStart(s, keyStart - 1 - level, level);
                if (open >= 0)
                    hidePairValues(s, n, open, level, hidden);
            }
            continue;
        }
        std::optional<Hidden> value = valueAfter(s, n, separator, level);
        if (!value)
            continue;
        from = hiddenEnd = value->to;
        hidden.push_back(std::move(*value));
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

// Whether the text may hold a key or an element written with escapes: a percent-encoded ":", "="
// or "<", a percent-encoded "%" (a text encoded twice), or a JSON "\u" escape of an ASCII letter.
bool mayHoldEscapedKeys(QStringView view)
{
    // Single characters are found at memchr speed, which a picture's length asks for.
    for (qsizetype at = view.indexOf(u'%'); at >= 0 && at + 2 < view.size(); at = view.indexOf(u'%', at + 1)) {
        const char16_t high = view[at + 1].unicode();
        const char16_t low = asciiLower(view[at + 2].unicode());
        if ((high == u'3' && (low == u'a' || low == u'd' || low == u'c')) || (high == u'2' && low == u'5'))
            return true;
    }
    for (qsizetype at = view.indexOf(u'\\'); at >= 0; at = view.indexOf(u'\\', at + 1)) {
        if (view.sliced(at + 1).startsWith(u"u00"))
            return true;
    }
    return false;
}

// A text with its escapes decoded, and where its characters stood in the text it came from.
struct DecodedText {
    QString text;
    // For each character of `text` that was an escape: its position, and the characters all the
    // escapes up to it took beyond one each.
    std::vector<std::pair<qsizetype, qsizetype>> escapes;
    bool percentEncoded = false;

    // The position in the encoded text of the one at `at` here.
    qsizetype encodedAt(qsizetype at) const
    {
        const auto after = std::lower_bound(escapes.cbegin(), escapes.cend(), at,
                                            [](const auto &escape, qsizetype value) { return escape.first < value; });
        return after == escapes.cbegin() ? at : at + std::prev(after)->second;
    }
};

// One level of escapes decoded: percent escapes of ASCII (a query or body inside a parameter,
// JSON or XML sent as a form value, "%253D" once more) and JSON's "\u" escapes of the characters
// a key is made of ("\u0074oken"). Quotes and brackets written as "\u" are text inside a JSON
// text, not its structure, so they stay as they are. None when nothing was decoded.
std::optional<DecodedText> decodeEscapes(QStringView view)
{
    const auto *s = reinterpret_cast<const char16_t *>(view.utf16());
    const qsizetype n = view.size();
    DecodedText decoded;
    decoded.text.reserve(n);
    qsizetype extra = 0;
    const auto escaped = [&](char16_t c, qsizetype length) {
        extra += length - 1;
        decoded.escapes.emplace_back(decoded.text.size(), extra);
        decoded.text.append(QChar(c));
    };
    for (qsizetype i = 0; i < n; ++i) {
        if (s[i] == u'%' && i + 2 < n) {
            const int high = hexValue(s[i + 1]);
            const int low = hexValue(s[i + 2]);
            if (high >= 0 && high < 8 && low >= 0) {
                escaped(char16_t(high * 16 + low), 3);
                decoded.percentEncoded = true;
                i += 2;
                continue;
            }
        }
        if (s[i] == u'\\') {
            // Nested JSON texts double the backslashes of an escape: any run of them starts one.
            qsizetype run = 1;
            while (i + run < n && s[i + run] == u'\\')
                ++run;
            int code = i + run + 5 <= n && s[i + run] == u'u' ? 0 : -1;
            for (qsizetype d = 1; d <= 4 && code >= 0; ++d) {
                const int digit = hexValue(s[i + run + d]);
                code = digit < 0 ? -1 : code * 16 + digit;
            }
            if (code >= 0 && code < 128 && is(char16_t(code), keyChar)) {
                escaped(char16_t(code), run + 5);
                i += run + 4;
            } else {
                decoded.text.append(QStringView(s + i, run));
                i += run - 1;
            }
            continue;
        }
        decoded.text.append(QChar(s[i]));
    }
    if (decoded.escapes.empty())
        return std::nullopt;
    return decoded;
}

// A mask as it is written into a percent-encoded text: what is not a letter, a digit or "*" is
// escaped.
QString percentEncoded(const QString &mask)
{
    static constexpr char16_t hex[] = u"0123456789ABCDEF";
    QString out;
    for (const QChar c : mask) {
        if (c == u'*' || (c.unicode() < 128 && c.isLetterOrNumber())) {
            out += c;
        } else {
            out += u'%';
            out += QChar(hex[(c.unicode() >> 4) & 0xF]);
            out += QChar(hex[c.unicode() & 0xF]);
        }
    }
    return out;
}

// Texts that were escaped once or more before they were put into the line: the secrets are found
// in the decoded text and hidden where they stand in the escaped one, so the line keeps its form.
QString hideEscaped(const QString &input)
{
    // A secret escaped more often than this is left to the other finders.
    constexpr int mostLevels = 3;
    if (!mayHoldEscapedKeys(input))
        return input;
    std::vector<DecodedText> levels;
    levels.reserve(mostLevels);
    std::vector<Hidden> hidden;
    for (QStringView current = input; int(levels.size()) < mostLevels && mayHoldEscapedKeys(current);) {
        std::optional<DecodedText> decoded = decodeEscapes(current);
        if (!decoded)
            break;
        levels.push_back(std::move(*decoded));
        current = levels.back().text;
        std::vector<Hidden> found;
        findSecretValues(current, found);
        for (Hidden &stretch : found) {
            for (auto level = levels.crbegin(); level != levels.crend(); ++level) {
                stretch.from = level->encodedAt(stretch.from);
                stretch.to = level->encodedAt(stretch.to);
                if (level->percentEncoded)
                    stretch.mask = percentEncoded(stretch.mask);
            }
            hidden.push_back(std::move(stretch));
        }
    }
    if (hidden.empty())
        return input;
    sortAndMerge(hidden);
    Rewrite out(input);
    for (const Hidden &stretch : hidden)
        out.replace(stretch.from, stretch.to, stretch.mask);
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
    return shortenBase64Runs(hideRegisteredSecrets(hideBearers(hideEscaped(hideSecretValues(input)))));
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
