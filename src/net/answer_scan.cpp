#include "net/answer_scan.h"

#include "core/cancel_flag.h"
#include "core/json.h"
#include "net/answer_text.h"

#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>
#include <string_view>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define PIXVANE_SCAN_SSE2 1
#endif

namespace {

// The first byte from `p` on, before `end`, where a text's search stops: a quote or a backslash,
// and with `plain` also a control character or a byte above ASCII (what base64 never holds);
// `end` when there is none. One pass that tests each byte once, sixteen at a time where SSE2 is
// (every x86-64), four such steps to a test: a picture's text is searched at memchr's pace.
template<bool plain>
const char *firstStop(const char *p, const char *end)
{
#ifdef PIXVANE_SCAN_SSE2
    const __m128i quotes = _mm_set1_epi8('"');
    const __m128i backslashes = _mm_set1_epi8('\\');
    const __m128i spaces = _mm_set1_epi8(0x20);
    const auto marks = [&](const char *at) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
        __m128i marked = _mm_or_si128(_mm_cmpeq_epi8(bytes, quotes), _mm_cmpeq_epi8(bytes, backslashes));
        // Compared as signed bytes, those above ASCII stand below a space too.
        if constexpr (plain)
            marked = _mm_or_si128(marked, _mm_cmplt_epi8(bytes, spaces));
        return marked;
    };
    for (; end - p >= 64; p += 64) {
        const __m128i parts[] = {marks(p), marks(p + 16), marks(p + 32), marks(p + 48)};
        if (!_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(parts[0], parts[1]), _mm_or_si128(parts[2], parts[3]))))
            continue;
        for (int i = 0; i < 4; ++i) {
            if (const int mask = _mm_movemask_epi8(parts[i]))
                return p + 16 * i + std::countr_zero(unsigned(mask));
        }
    }
    for (; end - p >= 16; p += 16) {
        if (const int mask = _mm_movemask_epi8(marks(p)))
            return p + std::countr_zero(unsigned(mask));
    }
#else
    constexpr quint64 ones = 0x0101010101010101ULL;
    constexpr quint64 highs = 0x8080808080808080ULL;
    for (; end - p >= 8; p += 8) {
        const quint64 word = qFromLittleEndian<quint64>(p);
        const quint64 quotes = word ^ (ones * '"');
        const quint64 backslashes = word ^ (ones * '\\');
        // Per byte: zero once a quote or a backslash is taken away, or (plain) 0x80 and above or
        // below 0x20. A subtraction's borrow may mark bytes above the first one marked, never below.
        quint64 marked = ((quotes - ones) & ~quotes) | ((backslashes - ones) & ~backslashes);
        if constexpr (plain)
            marked |= word | ((word - ones * 0x20) & ~word);
        if (marked & highs)
            return p + std::countr_zero(marked & highs) / 8;
    }
#endif
    for (; p < end; ++p) {
        const auto byte = static_cast<unsigned char>(*p);
        if (byte == '"' || byte == '\\' || (plain && (byte < 0x20 || byte >= 0x80)))
            return p;
    }
    return end;
}

// The code of the four hexadecimal digits at `at`, or nothing.
std::optional<char32_t> hexCode(QByteArrayView digits)
{
    if (digits.size() < 4)
        return std::nullopt;
    char32_t code = 0;
    for (const char digit : digits.first(4)) {
        const int value = digit >= '0' && digit <= '9' ? digit - '0'
            : digit >= 'a' && digit <= 'f'             ? digit - 'a' + 10
            : digit >= 'A' && digit <= 'F'             ? digit - 'A' + 10
                                                       : -1;
        if (value < 0)
            return std::nullopt;
        code = code * 16 + char32_t(value);
    }
    return code;
}

// Whether a name's contents read as `key` once their escapes are undone, as the reader undoes
// them. Read as far as they can still be the key: a name that cannot, or is malformed (which the
// reading of the rest refuses), is another key; no name costs more than a look at each byte.
bool nameIs(QByteArrayView raw, bool plain, std::string_view key)
{
    if (plain)
        return raw == QByteArrayView(key.data(), qsizetype(key.size()));
    std::size_t matched = 0;
    const auto matches = [&](std::string_view bytes) {
        if (key.substr(matched, bytes.size()) != bytes)
            return false;
        matched += bytes.size();
        return true;
    };
    for (qsizetype i = 0; i < raw.size();) {
        if (raw[i] != '\\') {
            if (!matches(std::string_view(raw.data() + i, 1)))
                return false;
            ++i;
            continue;
        }
        if (i + 1 >= raw.size())
            return false;
        static constexpr std::string_view escapes = "\"\\/bfnrt";
        static constexpr std::string_view meanings = "\"\\/\b\f\n\r\t";
        if (const std::size_t escape = escapes.find(raw[i + 1]); escape != std::string_view::npos) {
            if (!matches(meanings.substr(escape, 1)))
                return false;
            i += 2;
            continue;
        }
        if (raw[i + 1] != 'u')
            return false;
        std::optional<char32_t> code = hexCode(raw.sliced(i + 2));
        i += 6;
        if (code && *code >= 0xd800 && *code < 0xdc00) {
            const std::optional<char32_t> low = i + 1 < raw.size() && raw[i] == '\\' && raw[i + 1] == 'u'
                ? hexCode(raw.sliced(i + 2))
                : std::nullopt;
            if (low && *low >= 0xdc00 && *low < 0xe000)
                code = char32_t(0x10000 + ((*code - 0xd800) << 10) + (*low - 0xdc00));
            else
                code.reset();
            i += 6;
        } else if (code && *code >= 0xdc00 && *code < 0xe000) {
            code.reset();
        }
        if (!code)
            return false;
        const char ascii = char(*code);
        const QByteArray utf8 = *code < 0x80 ? QByteArray::fromRawData(&ascii, 1) : QString::fromUcs4(&*code, 1).toUtf8();
        if (!matches(std::string_view(utf8.constData(), std::size_t(utf8.size()))))
            return false;
    }
    return matched == key.size();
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

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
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
    if (found->picture.second > 0)
        scan.m_gaps.insert(scan.m_gaps.begin() + qsizetype(found->gapsBefore),
                           JsonReader::Gap{found->picture.first, found->picture.second});
    JsonReader::Limits restLimits = limits;
    if (restLimits.values > 0)
        restLimits.values -= scan.m_leftOut;
    if (restLimits.memory > 0)
        restLimits.memory = qMax<qint64>(1, restLimits.memory - scan.gapsHeld());
    if (!scan.restIsObject(restLimits))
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
    , m_valueLimit(limits.values)
    , m_memoryLimit(limits.memory)
    , m_nextLook(m_begin)
{
}

std::optional<AnswerScan::Found> AnswerScan::find(const std::string &key, bool single)
{
    if (!live())
        return std::nullopt;
    // The reader passes over a byte-order mark at the very start, before any space.
    if (m_end - m_p >= 3 && std::memcmp(m_p, "\xef\xbb\xbf", 3) == 0)
        m_p += 3;
    skipSpace();
    if (!eat('{') || !counted())
        return std::nullopt;
    skipSpace();
    if (eat('}'))
        return std::nullopt;
    std::optional<Found> found;
    while (live()) {
        skipSpace();
        Span name;
        bool plain = false;
        if (!at('"') || !text(name, plain))
            return std::nullopt;
        skipSpace();
        if (!eat(':'))
            return std::nullopt;
        skipSpace();
        if (nameIs(QByteArrayView(m_begin + name.first, name.second), plain, key)) {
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
    return std::nullopt;
}

bool AnswerScan::restIsObject(const JsonReader::Limits &limits) const
{
    const QByteArrayView answer(m_begin, m_end - m_begin);
    // The gaps start and end beside ASCII bytes, so the rest is UTF-8 when each of its runs is.
    const auto eachRun = [&](const auto &each) {
        qsizetype from = 0;
        for (const JsonReader::Gap &gap : m_gaps) {
            if (!each(answer.sliced(from, gap.from - from)))
                return false;
            from = gap.from + gap.size;
        }
        return each(answer.sliced(from));
    };
    if (eachRun([](QByteArrayView run) { return run.isValidUtf8(); }))
        return JsonReader::read(answer, limits, m_gaps).value.is_object();
    // Malformed UTF-8 is read as a text answer reads it: the rest copied and repaired, the copy
    // held beside the answer.
    QByteArray rest;
    rest.reserve(answer.size() - std::accumulate(m_gaps.begin(), m_gaps.end(), qsizetype(0),
                                                 [](qsizetype sum, const JsonReader::Gap &gap) { return sum + gap.size; }));
    eachRun([&](QByteArrayView run) {
        rest.append(run);
        return true;
    });
    return readAsText(std::move(rest), true, limits).is_object();
}

bool AnswerScan::pictureText(std::optional<Found> &found)
{
    if (!at('"'))
        return skipValue();
    Found picture;
    picture.gapsBefore = m_gaps.size();
    if (!text(picture.picture, picture.plain) || !counted())
        return false;
    found = picture;
    return true;
}

bool AnswerScan::pictureList(std::optional<Found> &found)
{
    if (!at('['))
        return skipValue();
    if (!counted())
        return false;
    ++m_p;
    Found picture;
    picture.gapsBefore = m_gaps.size();
    skipSpace();
    if (eat(']'))
        return true;
    bool isText = false;
    if (at('"')) {
        if (!text(picture.picture, picture.plain) || !counted())
            return false;
        isText = true;
    } else if (!skipValue()) {
        return false;
    }
    for (bool leftOut = false;;) {
        skipSpace();
        if (eat(']'))
            break;
        const char *comma = m_p;
        if (!eat(',') || !live())
            return false;
        skipSpace();
        if (at('"')) {
            Span contents;
            bool plain = false;
            if (!text(contents, plain) || !counted())
                return false;
            // A plain text is a whole JSON text whatever it holds: the reader need not see it.
            if (plain) {
                if (!leaveOut(comma, leftOut))
                    return false;
                leftOut = true;
                continue;
            }
        } else if (!skipValue()) {
            return false;
        }
        leftOut = false;
    }
    if (isText)
        found = picture;
    return true;
}

bool AnswerScan::leaveOut(const char *comma, bool joined)
{
    ++m_leftOut;
    // Only spaces stand between this element's comma and the gap before: the gap grows over both.
    if (joined) {
        m_gaps.back().size = m_p - m_begin - m_gaps.back().from;
        return true;
    }
    const std::size_t capacity = m_gaps.capacity();
    m_gaps.push_back(JsonReader::Gap{comma - m_begin, m_p - comma});
    // Each gap holds a value the reader would have made, which takes more than the gap's place.
    return m_gaps.capacity() == capacity || m_memoryLimit <= 0 || gapsHeld() <= m_memoryLimit;
}

qint64 AnswerScan::gapsHeld() const
{
    // While the list grows its old block stays beside the new one of twice its size.
    return qint64(m_gaps.capacity() * sizeof(JsonReader::Gap)) * 3 / 2;
}

bool AnswerScan::text(Span &contents, bool &plain)
{
    ++m_p;
    const char *start = m_p;
    plain = true;
    while (live()) {
        // A long text is searched a piece at a time, with a look at the cancel flag between two.
        const char *piece = m_p + std::min<qsizetype>(JsonReader::cancelCheckBytes, m_end - m_p);
        const char *stop = plain ? firstStop<true>(m_p, piece) : firstStop<false>(m_p, piece);
        if (stop == piece) {
            m_p = piece;
            if (piece == m_end)
                return false;
            continue;
        }
        if (*stop == '"') {
            contents = {start - m_begin, stop - start};
            m_p = stop + 1;
            return true;
        }
        // Once not plain, the text is searched for its end alone; an escaped byte is never its end.
        plain = false;
        m_p = std::min(m_end, stop + (*stop == '\\' ? 2 : 1));
    }
    return false;
}

bool AnswerScan::skipValue()
{
    if (m_p >= m_end)
        return false;
    if (*m_p == '"') {
        Span contents;
        bool plain = false;
        return text(contents, plain) && counted();
    }
    if (*m_p != '{' && *m_p != '[')
        return skipScalar();
    // A nested value, walked to its end with its values counted as the reader counts them (a
    // text followed by a colon is a name, not a value); its form is the reader's to judge.
    qint64 depth = 0;
    while (m_p < m_end && live()) {
        switch (*m_p) {
        case '"': {
            Span contents;
            bool plain = false;
            if (!text(contents, plain))
                return false;
            skipSpace();
            if (!eat(':') && !counted())
                return false;
            break;
        }
        case '{':
        case '[':
            ++depth;
            ++m_p;
            if (!counted())
                return false;
            break;
        case '}':
        case ']':
            ++m_p;
            if (--depth == 0)
                return true;
            break;
        case ',':
        case ':':
        case ' ':
        case '\t':
        case '\n':
        case '\r':
            ++m_p;
            break;
        default:
            if (!skipScalar())
                return false;
        }
    }
    return false;
}

bool AnswerScan::skipScalar()
{
    static constexpr char ends[] = {',', '}', ']', ' ', '\t', '\r', '\n'};
    const char *start = m_p;
    while (m_p < m_end && !std::memchr(ends, *m_p, sizeof ends)) {
        ++m_p;
        if (!live())
            return false;
    }
    return m_p > start && counted();
}

void AnswerScan::skipSpace()
{
    while (m_p < m_end && isSpace(*m_p) && live())
        ++m_p;
}

bool AnswerScan::eat(char c)
{
    if (!at(c))
        return false;
    ++m_p;
    return true;
}

bool AnswerScan::counted()
{
    return m_valueLimit <= 0 || ++m_values <= m_valueLimit;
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
