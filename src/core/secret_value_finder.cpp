// SecretValueFinder: where the values of keys and XML elements that name a secret stand in a text.

#include "core/secret_value_finder.h"

#include "core/ascii.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace {

using Stretch = SecretValueFinder::Stretch;

// Whether a key names a secret: it holds one of these words, in any case.
bool namesSecret(const char16_t *key, qsizetype size)
{
    static constexpr std::u16string_view words[] = {u"token", u"password", u"passwd", u"pwd", u"secret"};
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = Ascii::lower(key[i]);
        if (c != u't' && c != u'p' && c != u's')
            continue;
        for (const std::u16string_view word : words) {
            if (word.front() == c && Ascii::wordAt(key, size, i, word))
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

// The value after the separator at `separator` (quoted, bracketed or bare) as the stretch that
// hides it; none for an empty bare value. `level` is that of the key the value belongs to.
std::optional<Stretch> valueAfter(const char16_t *s, qsizetype n, qsizetype separator, qsizetype level)
{
    qsizetype at = separator + 1;
    while (at < n && Ascii::is(s[at], Ascii::space))
        ++at;
    const qsizetype valueStart = at;
    qsizetype backslashes = 0;
    while (at + backslashes < n && s[at + backslashes] == u'\\')
        ++backslashes;
    if (at + backslashes < n && s[at + backslashes] == u'"') {
        const QString escape(backslashes, u'\\');
        return Stretch{valueStart, quotedEnd(s, n, at + backslashes, backslashes),
                      escape + QStringLiteral("\"***") + escape + u'"'};
    }
    if (at < n && s[at] == u'\'')
        return Stretch{valueStart, singleQuotedEnd(s, n, at), QStringLiteral("'***'")};
    if (at < n && (s[at] == u'{' || s[at] == u'['))
        return Stretch{valueStart, bracketedEnd(s, n, at, level),
                      s[at] == u'{' ? QStringLiteral("{***}") : QStringLiteral("[***]")};
    while (at < n && !Ascii::is(s[at], Ascii::bareValueEnd))
        ++at;
    if (at == valueStart)
        return std::nullopt;
    return Stretch{valueStart, at, QStringLiteral("***")};
}

// Whether a key, in any case, is one of `names`.
bool keyIsOneOf(const char16_t *key, qsizetype size, std::initializer_list<std::u16string_view> names)
{
    return std::any_of(names.begin(), names.end(), [&](std::u16string_view name) {
        return qsizetype(name.size()) == size && Ascii::wordAt(key, size, 0, name);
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
void hidePairValues(const char16_t *s, qsizetype n, qsizetype open, qsizetype level, std::vector<Stretch> &hidden)
{
    walkBracketed(s, n, open, level, [&](qsizetype from, qsizetype to) {
        qsizetype after = to;
        while (after < n && Ascii::is(s[after], Ascii::space))
            ++after;
        // The text's own characters end before the escapes of its closing quote.
        const qsizetype contentEnd = to - 1 - level;
        if (after < n && s[after] == u':' && contentEnd > from && namesPairValue(s + from + 1, contentEnd - from - 1)) {
            if (std::optional<Stretch> value = valueAfter(s, n, after, level))
                hidden.push_back(std::move(*value));
        }
    });
}

// Whether the value after `separator` is a text of `level` that names a secret.
bool valueNamesSecret(const char16_t *s, qsizetype n, qsizetype separator, qsizetype level)
{
    qsizetype at = separator + 1;
    while (at < n && Ascii::is(s[at], Ascii::space))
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
void findKeyValues(QStringView view, std::vector<Stretch> &hidden)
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
        while (keyEnd > hiddenEnd && Ascii::is(s[keyEnd - 1], Ascii::space))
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
        while (keyStart > hiddenEnd && Ascii::is(s[keyStart - 1], Ascii::keyChar))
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
        std::optional<Stretch> value = valueAfter(s, n, separator, level);
        if (!value)
            continue;
        from = hiddenEnd = value->to;
        hidden.push_back(std::move(*value));
    }
}

// The content of XML elements whose name names a secret (<password>...</password>, <ns:token>),
// up to the element's closing tag, written "</name" or, inside a JSON text, "<\/name". Attributes
// are key values. An element never closed hides the rest of the text.
void findXmlElements(QStringView view, std::vector<Stretch> &hidden)
{
    const auto *s = reinterpret_cast<const char16_t *>(view.utf16());
    const qsizetype n = view.size();
    for (qsizetype lt = view.indexOf(u'<'); lt >= 0 && lt + 1 < n; lt = view.indexOf(u'<', lt + 1)) {
        const qsizetype nameStart = lt + 1;
        qsizetype nameEnd = nameStart;
        while (nameEnd < n && (Ascii::is(s[nameEnd], Ascii::keyChar) || s[nameEnd] == u':'))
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
            if (after < n && s[after] != u'>' && !Ascii::is(s[after], Ascii::space))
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

} // namespace

void SecretValueFinder::sortAndMerge(std::vector<Stretch> &hidden)
{
    std::stable_sort(hidden.begin(), hidden.end(), [](const Stretch &a, const Stretch &b) { return a.from < b.from; });
    std::vector<Stretch> merged;
    merged.reserve(hidden.size());
    for (Stretch &stretch : hidden) {
        if (!merged.empty() && stretch.from < merged.back().to)
            merged.back().to = std::max(merged.back().to, stretch.to);
        else
            merged.push_back(std::move(stretch));
    }
    hidden = std::move(merged);
}

std::vector<Stretch> SecretValueFinder::find(QStringView text)
{
    std::vector<Stretch> found;
    findKeyValues(text, found);
    findXmlElements(text, found);
    sortAndMerge(found);
    return found;
}
