#include "net/answer_scan.h"

#include "core/cancel_flag.h"
#include "core/json.h"
#include "net/answer_text.h"

#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// The values of a list's answer the reader reads besides what the scan leaves out: the answer
// itself, the picture's list and the picture's text.
constexpr qint64 valuesKept = 3;

// The first byte from `p` on that a text standing in JSON as it means, and holding only what base64
// can, does not hold: a quote (its end), a backslash, a control character or a byte above ASCII;
// `end` when there is none. Eight bytes at a time, in one pass: it runs over every picture of an
// answer.
const char *firstUnplain(const char *p, const char *end)
{
    constexpr quint64 ones = 0x0101010101010101ULL;
    constexpr quint64 highs = 0x8080808080808080ULL;
    for (; end - p >= 8; p += 8) {
        const quint64 word = qFromLittleEndian<quint64>(p);
        const quint64 quotes = word ^ (ones * '"');
        const quint64 backslashes = word ^ (ones * '\\');
        // Per byte: 0x80 or above, below 0x20, or zero once a quote or a backslash is taken away.
        // A subtraction's borrow may mark bytes above the first one marked, never below it.
        const quint64 marks = (word | ((word - ones * 0x20) & ~word) | ((quotes - ones) & ~quotes)
                               | ((backslashes - ones) & ~backslashes))
            & highs;
        if (marks)
            return p + std::countr_zero(marks) / 8;
    }
    for (; p < end; ++p) {
        const auto byte = static_cast<unsigned char>(*p);
        if (byte < 0x20 || byte >= 0x80 || byte == '"' || byte == '\\')
            return p;
    }
    return end;
}

// Whether the quote at `quote` is escaped: an odd run of backslashes stands before it.
bool escaped(const char *start, const char *quote)
{
    qsizetype slashes = 0;
    for (const char *q = quote - 1; q >= start && *q == '\\'; --q)
        ++slashes;
    return slashes % 2 == 1;
}

// The JSON value of `text` read as a text answer is, its malformed UTF-8 replaced, within the
// limits of the answer it comes from; `copied` when `text` is a copy of the answer's bytes held
// beside it, which counts against the limits' memory as the repaired copy does.
Json readAsText(QByteArray text, bool copied, JsonReader::Limits limits)
{
    qint64 held = copied ? text.size() : 0;
    if (!QByteArrayView(text).isValidUtf8()) {
        const qint64 repaired = AnswerText::repairedSize(text);
        if (limits.memory > 0 && held + repaired > limits.memory)
            return Json(Json::value_t::discarded);
        text = AnswerText::repaired(std::move(text));
        held = repaired;
    }
    if (limits.memory > 0)
        limits.memory = qMax<qint64>(1, limits.memory - held);
    return JsonReader::read(text, limits).value;
}

} // namespace

std::optional<AnswerScan::Text> AnswerScan::textOf(const QByteArray &answer, const std::string &key, bool single,
                                                   const JsonReader::Limits &limits)
{
    AnswerScan scan(answer, limits);
    const std::optional<Found> found = scan.find(key, single);
    if (!found)
        return std::nullopt;
    // The rest of the answer, with the picture's text left empty and the pictures not taken left
    // out, must be a JSON object: the scan only finds the text, the reader judges the form. The
    // pictures left out are values of the answer, which the reader of the rest does not see.
    QByteArray rest = scan.rest(*found);
    if (rest.isNull())
        return std::nullopt;
    JsonReader::Limits restLimits = limits;
    if (restLimits.values > 0)
        restLimits.values -= found->leftOut;
    if (!readAsText(std::move(rest), true, std::move(restLimits)).is_object())
        return std::nullopt;
    // A text with escapes, or with what base64 never holds, is not what the scan took it for: let
    // the reader read it.
    if (!found->plain) {
        const Json whole = readAsText(answer, false, limits);
        const Json *value = whole.is_object() && whole.contains(key) ? &whole[key] : nullptr;
        if (value && !single)
            value = value->is_array() && !value->empty() ? &(*value)[0] : nullptr;
        if (!value || !value->is_string())
            return std::nullopt;
        const QByteArray text = QByteArray::fromStdString(value->get_ref<const std::string &>());
        return Text{text, 0, text.size()};
    }
    return Text{answer, found->picture.first, found->picture.second};
}

AnswerScan::AnswerScan(QByteArrayView answer, const JsonReader::Limits &limits)
    : m_begin(answer.data())
    , m_p(m_begin)
    , m_end(m_begin + answer.size())
    , m_cancel(limits.cancel)
    , m_values(limits.values)
    , m_nextLook(m_begin)
{
}

template<class Each>
bool AnswerScan::walkList(Each each, const char *afterFirst)
{
    if (afterFirst) {
        m_p = afterFirst;
    } else {
        ++m_p;
        skipSpace();
        if (eat(']'))
            return true;
    }
    const char *comma = nullptr;
    for (bool next = !afterFirst;; next = true) {
        if (next) {
            skipSpace();
            if (at('"')) {
                Span contents;
                bool plain = false;
                if (!text(contents, &plain) || !each(comma, &contents, plain))
                    return false;
            } else if (!skipValue() || !each(comma, nullptr, false)) {
                return false;
            }
        }
        skipSpace();
        if (eat(']'))
            return true;
        comma = m_p;
        if (!eat(',') || !live())
            return false;
    }
}

std::optional<AnswerScan::Found> AnswerScan::find(const std::string &key, bool single)
{
    m_p = m_begin;
    m_nextLook = m_p;
    if (!live())
        return std::nullopt;
    // The reader passes over a byte-order mark at the very start, before any space.
    if (m_end - m_p >= 3 && std::memcmp(m_p, "\xef\xbb\xbf", 3) == 0)
        m_p += 3;
    skipSpace();
    if (!eat('{'))
        return std::nullopt;
    skipSpace();
    if (eat('}'))
        return std::nullopt;
    std::optional<Found> found;
    while (true) {
        skipSpace();
        Span name;
        if (!at('"') || !text(name, nullptr))
            return std::nullopt;
        skipSpace();
        if (!eat(':'))
            return std::nullopt;
        skipSpace();
        if (keyIs(name, key)) {
            // A repeated key takes its last value, whatever the earlier ones were.
            found.reset();
            if (!(single ? pictureText(found) : pictureList(found)))
                return std::nullopt;
        } else if (!skipValue()) {
            return std::nullopt;
        }
        skipSpace();
        if (eat('}'))
            return found;
        if (!eat(','))
            return std::nullopt;
    }
}

bool AnswerScan::pictureText(std::optional<Found> &found)
{
    if (!at('"'))
        return skipValue();
    Found picture;
    if (!text(picture.picture, &picture.plain))
        return false;
    found = picture;
    return true;
}

bool AnswerScan::pictureList(std::optional<Found> &found)
{
    if (!at('['))
        return skipValue();
    Found picture;
    picture.list.first = m_p - m_begin;
    bool isText = false;
    const bool walked = walkList([&](const char *comma, const Span *contents, bool plain) {
        if (!comma) {
            isText = contents != nullptr;
            if (isText) {
                picture.picture = *contents;
                picture.plain = plain;
            }
            return true;
        }
        if (!isText || !contents || !plain)
            return true;
        ++picture.leftOut;
        picture.leftOutBytes += contents->first + contents->second + 1 - (comma - m_begin);
        // The pictures left out are values of the answer all the same.
        return m_values <= 0 || picture.leftOut + valuesKept <= m_values;
    });
    if (!walked)
        return false;
    picture.list.second = m_p - m_begin - picture.list.first;
    if (isText)
        found = picture;
    return true;
}

QByteArray AnswerScan::rest(const Found &found)
{
    QByteArray rest;
    rest.reserve(m_end - m_begin - found.picture.second - found.leftOutBytes);
    rest.append(m_begin, found.picture.first);
    const char *copied = m_begin + found.picture.first + found.picture.second;
    if (found.list.second > 0) {
        // The list walked again from the picture on, as the search walked it, so nothing of it
        // had to be kept meanwhile.
        m_nextLook = copied;
        const bool walked = walkList(
            [&](const char *comma, const Span *contents, bool plain) {
                if (contents && plain) {
                    rest.append(copied, comma - copied);
                    copied = m_begin + contents->first + contents->second + 1;
                }
                return true;
            },
            copied + 1);
        if (!walked)
            return {};
    }
    rest.append(copied, m_end - copied);
    return rest;
}

bool AnswerScan::text(Span &contents, bool *plain)
{
    ++m_p;
    const char *start = m_p;
    // A long text is searched a piece at a time, with a look at the cancel flag between two.
    auto nextPiece = [this] { return m_p + std::min<qsizetype>(JsonReader::cancelCheckBytes, m_end - m_p); };
    // A plain text, as a picture is, ends at the first byte that is not plain.
    while (plain) {
        const char *piece = nextPiece();
        const char *unplain = firstUnplain(m_p, piece);
        if (unplain < piece) {
            m_p = unplain;
            *plain = *unplain == '"';
            if (*plain) {
                contents = {start - m_begin, unplain - start};
                ++m_p;
                return true;
            }
            break;
        }
        if (piece == m_end)
            return false;
        m_p = piece;
        if (!live())
            return false;
    }
    while (true) {
        const char *piece = nextPiece();
        const char *quote = static_cast<const char *>(std::memchr(m_p, '"', size_t(piece - m_p)));
        if (!quote) {
            if (piece == m_end)
                return false;
            m_p = piece;
        } else {
            m_p = quote + 1;
            if (!escaped(start, quote)) {
                contents = {start - m_begin, quote - start};
                return true;
            }
        }
        if (!live())
            return false;
    }
}

bool AnswerScan::keyIs(const Span &name, const std::string &key) const
{
    const QByteArrayView raw(m_begin + name.first, name.second);
    if (!raw.contains('\\'))
        return raw == QByteArrayView(key.data(), qsizetype(key.size()));
    // A name with escapes is read as the reader reads it, when it is short enough to stand for the
    // key: an escape takes at most six bytes for each byte it stands for.
    if (raw.size() > 6 * qsizetype(key.size()))
        return false;
    const Json read = JsonReader::read(QByteArrayView(m_begin + name.first - 1, name.second + 2), {}).value;
    return read.is_string() && read.get_ref<const std::string &>() == key;
}

bool AnswerScan::skipValue()
{
    if (m_p >= m_end)
        return false;
    if (*m_p == '"') {
        Span contents;
        return text(contents, nullptr);
    }
    if (*m_p == '{' || *m_p == '[') {
        qint64 depth = 0;
        while (m_p < m_end) {
            if (*m_p == '"') {
                Span contents;
                if (!text(contents, nullptr))
                    return false;
                continue;
            }
            if (*m_p == '{' || *m_p == '[')
                ++depth;
            else if (*m_p == '}' || *m_p == ']')
                --depth;
            ++m_p;
            if (depth == 0)
                return true;
            if (!live())
                return false;
        }
        return false;
    }
    static constexpr char ends[] = {',', '}', ']', ' ', '\t', '\r', '\n'};
    while (m_p < m_end && !std::memchr(ends, *m_p, sizeof ends)) {
        ++m_p;
        if (!live())
            return false;
    }
    return true;
}

void AnswerScan::skipSpace()
{
    while (m_p < m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r')) {
        ++m_p;
        live();
    }
}

bool AnswerScan::eat(char c)
{
    if (!at(c))
        return false;
    ++m_p;
    return true;
}

bool AnswerScan::live()
{
    if (m_p < m_nextLook)
        return true;
    if (m_cancelled || (m_cancel && m_cancel->isCancelled())) {
        m_cancelled = true;
        m_p = m_end;
        return false;
    }
    m_nextLook = m_cancel ? m_p + std::min<qsizetype>(JsonReader::cancelCheckBytes, m_end - m_p) : m_end;
    return true;
}
