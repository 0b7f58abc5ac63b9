// Redactor: the secrets and pictures every text leaving the program for a log is cleaned of.

#include "core/redactor.h"

#include "core/ascii.h"
#include "core/secret_value_finder.h"

#include <QSet>

#include <algorithm>
#include <array>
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

QString hideSecretValues(const QString &input)
{
    const std::vector<SecretValueFinder::Stretch> hidden = SecretValueFinder::find(input);
    Rewrite out(input);
    for (const SecretValueFinder::Stretch &stretch : hidden)
        out.replace(stretch.from, stretch.to, stretch.mask);
    return out.result();
}

int hexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    const char16_t lower = Ascii::lower(c);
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
        const char16_t low = Ascii::lower(view[at + 2].unicode());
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
            if (code >= 0 && code < 128 && Ascii::is(char16_t(code), Ascii::keyChar)) {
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
    std::vector<SecretValueFinder::Stretch> hidden;
    for (QStringView current = input; int(levels.size()) < mostLevels && mayHoldEscapedKeys(current);) {
        std::optional<DecodedText> decoded = decodeEscapes(current);
        if (!decoded)
            break;
        levels.push_back(std::move(*decoded));
        current = levels.back().text;
        for (SecretValueFinder::Stretch &stretch : SecretValueFinder::find(current)) {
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
    SecretValueFinder::sortAndMerge(hidden);
    Rewrite out(input);
    for (const SecretValueFinder::Stretch &stretch : hidden)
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
        if (Ascii::lower(c) == u'r' && Ascii::wordAt(text, size, at, word))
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
        while (at < n && Ascii::is(s[at], Ascii::space))
            ++at;
        const qsizetype credential = at;
        while (at < n && Ascii::is(s[at], Ascii::bearerChar))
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
        if (!Ascii::is(s[i], Ascii::base64Char)) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < n && Ascii::is(s[i], Ascii::base64Char))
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
