#include "net/answer_scan.h"

#include "core/cancel_flag.h"
#include "net/answer_text.h"
#include "net/large_pages.h"

#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>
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

// An escape of a text as the reader undoes it: the character it stands for, and the bytes it
// takes (a surrogate pair's two escapes are one character).
struct Escape {
    char32_t code = 0;
    qsizetype length = 0;
};

// The escape at the start of `raw` (its backslash first), or nothing where the reader refuses it.
std::optional<Escape> escapeAt(QByteArrayView raw)
{
    if (raw.size() < 2)
        return std::nullopt;
    static constexpr std::string_view escapes = "\"\\/bfnrt";
    static constexpr std::string_view meanings = "\"\\/\b\f\n\r\t";
    if (const std::size_t escape = escapes.find(raw[1]); escape != std::string_view::npos)
        return Escape{char32_t(static_cast<unsigned char>(meanings[escape])), 2};
    if (raw[1] != 'u')
        return std::nullopt;
    const std::optional<char32_t> code = hexCode(raw.sliced(2));
    if (!code || (*code >= 0xdc00 && *code < 0xe000))
        return std::nullopt;
    if (*code < 0xd800 || *code >= 0xdc00)
        return Escape{*code, 6};
    const std::optional<char32_t> low = raw.size() >= 8 && raw[6] == '\\' && raw[7] == 'u' ? hexCode(raw.sliced(8))
                                                                                           : std::nullopt;
    if (!low || *low < 0xdc00 || *low >= 0xe000)
        return std::nullopt;
    return Escape{char32_t(0x10000 + ((*code - 0xd800) << 10) + (*low - 0xdc00)), 12};
}

// Writes the UTF-8 bytes of `code` (a character, no surrogate) to `out`; how many.
int utf8Of(char32_t code, char *out)
{
    if (code < 0x80) {
        out[0] = char(code);
        return 1;
    }
    if (code < 0x800) {
        out[0] = char(0xc0 | (code >> 6));
        out[1] = char(0x80 | (code & 0x3f));
        return 2;
    }
    if (code < 0x10000) {
        out[0] = char(0xe0 | (code >> 12));
        out[1] = char(0x80 | ((code >> 6) & 0x3f));
        out[2] = char(0x80 | (code & 0x3f));
        return 3;
    }
    out[0] = char(0xf0 | (code >> 18));
    out[1] = char(0x80 | ((code >> 12) & 0x3f));
    out[2] = char(0x80 | ((code >> 6) & 0x3f));
    out[3] = char(0x80 | (code & 0x3f));
    return 4;
}

// Whether a name's contents read as `key` once their escapes are undone, as the reader undoes
// them. Read as far as they can still be the key: a name that cannot, or is malformed (which the
// reading of the rest refuses), is another key; no name costs more than a look at each byte.
bool nameIs(QByteArrayView raw, bool plain, std::string_view key)
{
    if (plain)
        return raw == QByteArrayView(key.data(), qsizetype(key.size()));
    std::size_t matched = 0;
    for (qsizetype i = 0; i < raw.size();) {
        char bytes[4] = {raw[i]};
        int size = 1;
        if (raw[i] != '\\') {
            ++i;
        } else {
            const std::optional<Escape> escape = escapeAt(raw.sliced(i));
            if (!escape)
                return false;
            size = utf8Of(escape->code, bytes);
            i += escape->length;
        }
        for (int at = 0; at < size; ++at, ++matched) {
            if (matched >= key.size() || key[matched] != bytes[at])
                return false;
        }
    }
    return matched == key.size();
}

// Where a piece of text meant to end at `cut` ends so that it splits no UTF-8 sequence, well-formed
// or not: at the nearest byte, at most three back, that is not a continuation byte, which no
// sequence runs over; after three continuation bytes, at `cut`, which no sequence reaches either.
// The three bytes before `cut` must be the piece's.
const char *utf8Cut(const char *cut)
{
    for (int back = 0; back < 4; ++back) {
        if ((static_cast<unsigned char>(cut[-back]) & 0xc0) != 0x80)
            return cut - back;
    }
    return cut;
}

// The pieces of `run` of at most JsonReader::cancelCheckBytes each, cut where they split no UTF-8
// sequence, handed to `each` until it returns false; whether all were.
template<typename Each>
bool inPieces(QByteArrayView run, Each each)
{
    const char *p = run.data();
    const char *const end = p + run.size();
    while (p < end) {
        const char *const cut = end - p > JsonReader::cancelCheckBytes ? utf8Cut(p + JsonReader::cancelCheckBytes) : end;
        if (!each(QByteArrayView(p, cut - p)))
            return false;
        p = cut;
    }
    return true;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

std::optional<AnswerScan::Text> AnswerScan::textOf(QByteArray answer, const std::string &key, bool single,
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
        scan.m_gaps.insert(scan.m_gaps.begin() + found->gapsBefore,
                           JsonReader::Gap{found->picture.first, found->picture.second});
    JsonReader::Limits restLimits = limits;
    if (restLimits.values > 0)
        restLimits.values -= scan.m_leftOut;
    if (restLimits.memory > 0)
        restLimits.memory = qMax<qint64>(1, restLimits.memory - scan.gapsHeld());
    if (!scan.maskRest(answer, restLimits.memory) || !scan.restIsObject(restLimits))
        return std::nullopt;
    if (found->plain)
        return Text{std::move(answer), found->picture.first, found->picture.second};
    // A text with escapes, or with what base64 never holds, is read as the reader reads it, into a
    // text of its own, measured first: its escapes undone and its malformed UTF-8 replaced.
    const std::optional<qint64> size = scan.readText(found->picture, nullptr);
    if (!size || (restLimits.memory > 0 && *size > restLimits.memory))
        return std::nullopt;
    QByteArray text;
    text.reserve(qsizetype(*size));
    LargePages::advise(text);
    if (!scan.readText(found->picture, &text))
        return std::nullopt;
    return Text{text, 0, text.size()};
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

bool AnswerScan::maskRest(QByteArray &answer, qint64 &memory)
{
    // Each malformed sequence of the rest stands masked where the reader of the answer, read as
    // text, sees U+FFFD: inside a text as a character of it, anywhere else as what no JSON holds
    // (after a backslash no escape, among four hex digits no digit). The masks take no more bytes
    // than the U+FFFD, so the rest's reading takes no more than the reader's. The picture's text
    // stays as it came, and the pictures left out are plain.
    qsizetype from = 0;
    const auto maskRun = [&](qsizetype to) {
        // The run's pieces stay in the bytes they were cut from, which a copy leaves behind.
        const char *const run = m_begin + from;
        return inPieces(QByteArrayView(run, to - from), [&](QByteArrayView piece) {
            if (!lookAtFlag())
                return false;
            if (piece.isValidUtf8())
                return true;
            const qsizetype at = from + (piece.data() - run);
            if (!answer.isDetached()) {
                // Held with others (a caller's copy), the answer is copied before it is masked.
                if (memory > 0 && answer.size() >= memory)
                    return false;
                if (memory > 0)
                    memory -= answer.size();
            }
            char *const data = answer.data();
            m_begin = data;
            m_end = data + answer.size();
            AnswerText::maskMalformed(std::span<char>(data + at, std::size_t(piece.size())), '?');
            return true;
        });
    };
    for (const JsonReader::Gap &gap : m_gaps) {
        if (!maskRun(gap.from))
            return false;
        from = gap.from + gap.size;
    }
    return maskRun(m_end - m_begin);
}

bool AnswerScan::restIsObject(const JsonReader::Limits &limits) const
{
    return JsonReader::read(QByteArrayView(m_begin, m_end - m_begin), limits,
                            std::span<const JsonReader::Gap>(m_gaps.constData(), std::size_t(m_gaps.size())))
        .value.is_object();
}

std::optional<qint64> AnswerScan::readText(Span contents, QByteArray *out)
{
    const char *p = m_begin + contents.first;
    const char *const end = p + contents.second;
    qint64 size = 0;
    const auto take = [&](const char *bytes, qsizetype count) {
        size += count;
        if (out)
            out->append(bytes, count);
    };
    const bool read = inPieces(QByteArrayView(p, end - p), [&](QByteArrayView piece) {
        if (!lookAtFlag())
            return false;
        // An escape may run past the piece's end; the next piece starts after it.
        const char *const pieceEnd = piece.data() + piece.size();
        p = std::max(p, piece.data());
        while (p < pieceEnd) {
            const char *const stop = firstStop<true>(p, pieceEnd);
            take(p, stop - p);
            p = stop;
            if (p == pieceEnd)
                break;
            const auto byte = static_cast<unsigned char>(*p);
            if (byte == '\\') {
                const std::optional<Escape> escape = escapeAt(QByteArrayView(p, end - p));
                if (!escape)
                    return false;
                char bytes[4];
                take(bytes, utf8Of(escape->code, bytes));
                p += escape->length;
            } else if (byte < 0x80) {
                // A control character, which a text holds only escaped.
                return false;
            } else {
                const char *ascii = p;
                while (ascii < pieceEnd && static_cast<unsigned char>(*ascii) >= 0x80)
                    ++ascii;
                const QByteArrayView run(p, ascii - p);
                if (out) {
                    const qsizetype before = out->size();
                    AnswerText::appendRepaired(*out, run);
                    size += out->size() - before;
                } else {
                    size += AnswerText::repairedSize(run);
                }
                p = ascii;
            }
        }
        return true;
    });
    if (!read)
        return std::nullopt;
    return size;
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

inline bool AnswerScan::leaveOut(const char *comma, bool joined)
{
    ++m_leftOut;
    // Only spaces stand between this element's comma and the gap before: the gap grows over both.
    if (joined) {
        m_gaps.back().size = m_p - m_begin - m_gaps.back().from;
        return true;
    }
    const qsizetype capacity = m_gaps.capacity();
    m_gaps.push_back(JsonReader::Gap{comma - m_begin, m_p - comma});
    // Each gap holds a value the reader would have made, which takes more than the gap's place.
    return m_gaps.capacity() == capacity || m_memoryLimit <= 0 || gapsHeld() <= m_memoryLimit;
}

qint64 AnswerScan::gapsHeld() const
{
    if (m_gaps.capacity() <= inlineGaps)
        return 0;
    // While the list grows its old block stays beside the new one of twice its size.
    return qint64(m_gaps.capacity()) * qint64(sizeof(JsonReader::Gap)) * 3 / 2;
}

inline bool AnswerScan::text(Span &contents, bool &plain)
{
    ++m_p;
    const char *start = m_p;
    plain = true;
    // An empty text (a batch's empty pictures) ends before any search.
    if (m_p < m_end && *m_p == '"') {
        contents = {start - m_begin, 0};
        ++m_p;
        return true;
    }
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

inline void AnswerScan::skipSpace()
{
    while (m_p < m_end && isSpace(*m_p) && live())
        ++m_p;
}

inline bool AnswerScan::eat(char c)
{
    if (!at(c))
        return false;
    ++m_p;
    return true;
}

inline bool AnswerScan::counted()
{
    return m_valueLimit <= 0 || ++m_values <= m_valueLimit;
}

bool AnswerScan::lookAtFlag()
{
    if (!m_cancelled && m_cancel && m_cancel->isCancelled())
        m_cancelled = true;
    return !m_cancelled;
}

inline bool AnswerScan::live()
{
    if (m_p < m_nextLook)
        return true;
    if (!lookAtFlag()) {
        m_p = m_end;
        return false;
    }
    m_nextLook = m_cancel ? m_p + std::min<qsizetype>(JsonReader::cancelCheckBytes, m_end - m_p) : m_end;
    return true;
}
