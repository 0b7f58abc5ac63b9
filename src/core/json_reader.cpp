#include "core/json_reader.h"

#include "core/cancel_flag.h"
#include "core/keyed_hash.h"
#include "core/number_text.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace JsonReader {

namespace {

// Thrown where the input reaches its limit before its end. Not a parse error: the library would
// quote the whole token read so far in its message, a copy more of the longest text.
struct InputCut {
};

// Thrown where the input finds its reading cancelled.
struct InputCancelled {
};

// The text as the library reads it, one byte at a time, up to a limit that the builder moves as
// the memory left shrinks: a text token (or a run of CBOR text) grows the library's buffers before
// the builder sees it, so the reading stops where a token would outgrow what is left. The
// iterator compares each byte's place with one mark only, the nearest of that limit, the next
// look at the cancel flag and the next gap, which is jumped over; the limit then moves on by the
// gap's size, as it stands in bytes of the text read.
struct Input {
    const char *at = nullptr;
    const char *limit = nullptr;
    const char *end = nullptr;
    const CancelFlag *cancel = nullptr;
    const char *nextCheck = nullptr;
    const char *mark = nullptr;
    const char *begin = nullptr;
    std::span<const Gap> gaps;
    const char *nextGap = nullptr;
    qsizetype skipped = 0;

    Input(const char *from, const char *finish, const CancelFlag *flag, std::span<const Gap> left)
        : at(from)
        , limit(finish)
        , end(finish)
        , cancel(flag)
        , nextCheck(flag ? from : finish)
        , begin(from)
        , gaps(left)
    {
        setNextGap();
        setMark();
    }

    // The bytes read so far, the gaps left out.
    qint64 read() const { return at - begin - skipped; }

    void setLimit(const char *to)
    {
        limit = to;
        setMark();
    }

    // Past the mark: a gap to jump, the end of the range, a cut, or one more look at the flag and
    // a new mark.
    bool ended()
    {
        while (nextGap && at == nextGap) {
            const qsizetype size = gaps.front().size;
            if (limit >= at)
                limit = std::min(end, limit + size);
            at += size;
            skipped += size;
            gaps = gaps.subspan(1);
            setNextGap();
        }
        if (at >= nextCheck && cancel) {
            if (cancel->isCancelled())
                throw InputCancelled();
            nextCheck = at + std::min<std::ptrdiff_t>(cancelCheckBytes, end - at);
        }
        if (at < limit) {
            setMark();
            return false;
        }
        if (limit < end)
            throw InputCut();
        return true;
    }

private:
    void setNextGap() { nextGap = gaps.empty() ? nullptr : begin + gaps.front().from; }
    void setMark()
    {
        mark = cancel ? std::min(limit, std::max(nextCheck, at)) : limit;
        if (nextGap)
            mark = std::min(mark, nextGap);
    }
};

// Both ends of the range share the input, so the range ends wherever its limit stands now.
class LimitedIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char *;
    using reference = const char &;

    explicit LimitedIterator(Input *input)
        : m_input(input)
    {
    }
    reference operator*() const { return *m_input->at; }
    LimitedIterator &operator++()
    {
        ++m_input->at;
        return *this;
    }
    bool operator==(const LimitedIterator &) const { return m_input->at >= m_input->mark && m_input->ended(); }

private:
    Input *m_input;
};

// A heap block of `size` bytes as glibc's allocator takes it: with its 8-byte header, rounded up
// to 16, at least 32.
constexpr qint64 heapBlock(std::size_t size)
{
    return std::max<qint64>(32, (qint64(size) + 8 + 15) / 16 * 16);
}

// The heap part of a text; a short one lives inside its std::string.
qint64 textHeap(std::size_t length)
{
    static const std::size_t inside = std::string().capacity();
    return length > inside ? heapBlock(length + 1) : 0;
}

// An object's members are searched for a repeated key one by one while they are few, and through
// a table of their keys' hashes once they are more: the library's own object finds a key by
// walking its members, so an answer of a million keys would take hours. The hash is keyed at
// random for each process: std::hash can be inverted, and an object of keys made to share one of
// its values took the table as long as the library's walk (a hundred thousand keys over a minute).
constexpr std::size_t indexedFrom = 16;
// A member in the table: its node, and the bucket array, which is rebuilt larger as it grows.
constexpr qint64 indexEntry = heapBlock(sizeof(void *) + 2 * sizeof(std::size_t)) + 3 * qint64(sizeof(void *));

std::size_t keyHash(const std::string &key)
{
    return std::size_t(KeyedHash::ofProcess()(key));
}

// Counts the table's comparisons of hashes as it walks a bucket: each is one step of a lookup.
struct CountingEqual {
    qint64 *count = nullptr;
    bool operator()(std::size_t a, std::size_t b) const noexcept
    {
        ++*count;
        return a == b;
    }
};
// A member's place by its key's hash.
using KeyIndex = std::unordered_multimap<std::size_t, std::size_t, std::hash<std::size_t>, CountingEqual>;

// Builds the value as nlohmann's own tree builder does, with the nesting limited and the memory
// counted. Arrays and objects are built apart from the tree and put in their place whole, so the
// members of an object are moved when its list grows: the library's list of pairs with constant
// keys would copy every value in it on each growth, a picture in it included. For CBOR it also
// checks that every text is UTF-8, which the JSON text reader does for itself: the CBOR reader
// takes any bytes, and a value holding a text that is not UTF-8 throws when written out as JSON.
class LimitedBuilder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    LimitedBuilder(Json &root, Input &input, const Limits &limits, bool checkTexts)
        : m_root(root)
        , m_input(input)
        , m_depthLimit(limits.depth)
        , m_memoryLimit(limits.memory)
        , m_valuesLimit(limits.values)
        , m_checkTexts(checkTexts)
    {
        // The library's buffer of the token it reads takes its first blocks before any value: two
        // of the smallest while it grows out of the first.
        spend(2 * heapBlock(1));
        reopen();
    }

    bool null() { return scalar(Json(nullptr)); }
    bool boolean(bool value) { return scalar(Json(value)); }
    bool number_integer(number_integer_t value) { return scalar(Json(value)); }
    bool number_unsigned(number_unsigned_t value) { return scalar(Json(value)); }
    bool number_float(number_float_t value, const string_t &) { return scalar(Json(value)); }
    bool string(string_t &value)
    {
        if (!isText(value) || !noteToken() || !countValue()
            || !spend(slot() + heapBlock(sizeof(string_t)) + textHeap(value.size())))
            return false;
        place(Json(value));
        return reopen();
    }
    bool binary(binary_t &value)
    {
        if (!noteToken() || !countValue()
            || !spend(slot() + heapBlock(sizeof(binary_t)) + (value.capacity() > 0 ? heapBlock(value.capacity()) : 0)))
            return false;
        place(Json(std::move(value)));
        return reopen();
    }
    bool key(string_t &value)
    {
        if (!isText(value) || !noteToken())
            return false;
        Open &object = m_open.back();
        // The key's text, once in its member and once more while the members' list grows.
        qint64 cost = 2 * textHeap(value.size());
        if (object.members.size() >= indexedFrom)
            cost += object.index.empty() ? qint64(indexedFrom + 1) * indexEntry : indexEntry;
        if (!spend(cost))
            return false;
        object.key = string_t(value);
        return reopen();
    }

    bool start_object(std::size_t) { return open(true); }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(false); }
    bool end_array() { return close(); }

    template<class Exception>
    bool parse_error(std::size_t, const std::string &, const Exception &exception)
    {
        if (!m_tooLarge)
            m_error = messageOf(exception);
        return false;
    }

    // The head of the library's message: it quotes the token it stopped at, which may be megabytes.
    static QString messageOf(const std::exception &exception)
    {
        const char *what = exception.what();
        return QString::fromUtf8(what, qsizetype(std::min<std::size_t>(std::strlen(what), 240)));
    }

    const QString &error() const { return m_error; }
    bool tooLarge() const { return m_tooLarge; }
    qint64 keyComparisons() const { return m_keyComparisons; }
    void refuseTooLarge()
    {
        m_tooLarge = true;
        m_error = QStringLiteral("its values would take more than %1").arg(NumberText::byteSize(m_memoryLimit));
    }
    void refuseTooMany()
    {
        m_tooLarge = true;
        m_error = QStringLiteral("it holds more than %1 values").arg(m_valuesLimit);
    }

private:
    // An array or object being read.
    struct Open {
        Open(bool isObject, qint64 *comparisons)
            : object(isObject)
            , index(0, std::hash<std::size_t>(), CountingEqual{comparisons})
        {
        }
        bool object = false;
        Json::array_t items;
        Json::object_t members;
        string_t key;
        // A member's place by its key's hash, once the object has many.
        KeyIndex index;
    };
    static_assert(std::is_nothrow_move_constructible_v<Open>, "the open levels are moved as their list grows");

    // A value's place in its container: the slot, the room the container keeps for more (up to
    // as much again) and, while it grows, the old list beside the new one.
    qint64 slot() const
    {
        if (m_open.empty())
            return 0;
        return m_open.back().object ? 3 * qint64(sizeof(Json::object_t::value_type)) : 3 * qint64(sizeof(Json));
    }

    bool scalar(Json value)
    {
        if (!noteToken() || !countValue() || !spend(slot()))
            return false;
        place(std::move(value));
        return reopen();
    }

    bool open(bool object)
    {
        if (int(m_open.size()) >= m_depthLimit) {
            m_error = QStringLiteral("the value nests deeper than %1 levels").arg(m_depthLimit);
            return false;
        }
        if (!noteToken() || !countValue())
            return false;
        qint64 cost = slot() + heapBlock(object ? sizeof(Json::object_t) : sizeof(Json::array_t));
        // The open levels' list, and the library's own stack of their kinds (a bit each), grow alike.
        if (m_open.size() == m_open.capacity()) {
            const std::size_t levels = std::max<std::size_t>(1, 2 * m_open.capacity());
            cost += heapBlock(levels * sizeof(Open)) + heapBlock(levels / 8 + sizeof(void *));
        }
        if (!spend(cost))
            return false;
        m_open.emplace_back(object, &m_keyComparisons);
        return reopen();
    }

    bool close()
    {
        if (!noteToken())
            return false;
        Open done = std::move(m_open.back());
        m_open.pop_back();
        Json value(done.object ? Json::value_t::object : Json::value_t::array);
        if (done.object)
            value.get_ref<Json::object_t &>() = std::move(done.members);
        else
            value.get_ref<Json::array_t &>() = std::move(done.items);
        place(std::move(value));
        return reopen();
    }

    void place(Json value)
    {
        if (m_open.empty()) {
            m_root = std::move(value);
            return;
        }
        Open &parent = m_open.back();
        if (!parent.object) {
            parent.items.push_back(std::move(value));
            return;
        }
        addMember(parent, std::move(value));
    }

    // As the library's object does: a repeated key keeps its first place and takes the last value.
    void addMember(Open &object, Json value)
    {
        Json::object_t::Container &members = object.members;
        const std::size_t hash = keyHash(object.key);
        if (object.index.empty()) {
            for (auto &member : members) {
                ++m_keyComparisons;
                if (member.first == object.key) {
                    member.second = std::move(value);
                    return;
                }
            }
        } else {
            const auto [first, last] = object.index.equal_range(hash);
            for (auto at = first; at != last; ++at) {
                ++m_keyComparisons;
                if (members[at->second].first == object.key) {
                    members[at->second].second = std::move(value);
                    return;
                }
            }
        }
        if (members.size() == members.capacity()) {
            // A member's key is constant, so the list's own growth would copy each value.
            Json::object_t::Container grown;
            grown.reserve(std::max<std::size_t>(1, 2 * members.size()));
            for (auto &member : members)
                grown.emplace_back(member.first, std::move(member.second));
            members.swap(grown);
        }
        members.emplace_back(std::move(object.key), std::move(value));
        if (!object.index.empty()) {
            object.index.emplace(hash, members.size() - 1);
        } else if (members.size() > indexedFrom) {
            object.index.reserve(members.size() * 2);
            for (std::size_t i = 0; i < members.size(); ++i)
                object.index.emplace(keyHash(members[i].first), i);
        }
    }

    // The library keeps a token's text twice while it reads it, as it came and as it means, each
    // in a buffer that grows to twice what it holds and keeps the room of the longest token. What
    // was read since the last value bounds the token that made it.
    bool noteToken()
    {
        const std::size_t read = std::size_t(m_input.read() - m_lastRead);
        m_lastRead = m_input.read();
        if (read <= m_longestToken)
            return true;
        const qint64 grown = 2 * (heapBlock(2 * read + 1) - (m_longestToken > 0 ? heapBlock(2 * m_longestToken + 1) : 0));
        m_longestToken = read;
        return spend(grown);
    }

    bool countValue()
    {
        if (m_valuesLimit <= 0 || ++m_values <= m_valuesLimit)
            return true;
        refuseTooMany();
        return false;
    }

    bool spend(qint64 bytes)
    {
        m_spent += bytes;
        if (m_memoryLimit <= 0 || m_spent <= m_memoryLimit)
            return true;
        refuseTooLarge();
        return false;
    }

    // The input goes on as far as a token read from here could take what is left: while one of
    // its buffers grows the old block stays beside the new one of twice its size, the other holds
    // up to twice what was read, and the value takes a copy: five times what was read. (A token
    // the library refuses costs its message besides, which quotes the token: the bytes it touches
    // stay within the limit, though what it reserves may not.)
    bool reopen()
    {
        if (m_memoryLimit > 0)
            m_input.setLimit(m_input.at + std::clamp<qint64>((m_memoryLimit - m_spent) / 5, 0, m_input.end - m_input.at));
        return true;
    }

    bool isText(const string_t &value)
    {
        if (!m_checkTexts || QByteArrayView(value.data(), static_cast<qsizetype>(value.size())).isValidUtf8())
            return true;
        m_error = QStringLiteral("a text is not UTF-8");
        return false;
    }

    Json &m_root;
    Input &m_input;
    int m_depthLimit;
    qint64 m_memoryLimit;
    qint64 m_valuesLimit;
    bool m_checkTexts;
    std::vector<Open> m_open;
    qint64 m_spent = 0;
    qint64 m_values = 0;
    qint64 m_lastRead = m_input.read();
    std::size_t m_longestToken = 0;
    bool m_tooLarge = false;
    qint64 m_keyComparisons = 0;
    QString m_error;
};

Reading readAs(QByteArrayView bytes, nlohmann::detail::input_format_t format, const Limits &limits,
               std::span<const Gap> gaps = {})
{
    Reading reading;
    Input input(bytes.data(), bytes.data() + bytes.size(), limits.cancel.get(), gaps);
    LimitedBuilder builder(reading.value, input, limits, format == nlohmann::detail::input_format_t::cbor);
    bool whole = false;
    try {
        whole = Json::sax_parse(LimitedIterator(&input), LimitedIterator(&input), &builder, format, true);
        reading.error = builder.error();
    } catch (const InputCut &) {
        builder.refuseTooLarge();
        reading.error = builder.error();
    } catch (const InputCancelled &) {
        reading.cancelled = true;
        reading.error = limits.cancel->reason();
        if (reading.error.isEmpty())
            reading.error = QStringLiteral("the reading was cancelled");
    } catch (const std::exception &e) {
        // A CBOR length beyond what a container can hold is thrown, not reported.
        reading.error = LimitedBuilder::messageOf(e);
    }
    reading.keyComparisons = builder.keyComparisons();
    if (whole) {
        reading.error.clear();
        return reading;
    }
    reading.tooLarge = builder.tooLarge();
    if (reading.error.isEmpty())
        reading.error = QStringLiteral("not a whole value");
    reading.value = Json(Json::value_t::discarded);
    return reading;
}

Json valueOf(Reading reading, QString *error)
{
    if (error && reading.value.is_discarded())
        *error = std::move(reading.error);
    return std::move(reading.value);
}

} // namespace

Json parse(QByteArrayView text, QString *error, int depthLimit)
{
    return valueOf(read(text, Limits{depthLimit, 0, 0}), error);
}

Limits textLimits(qint64 textBytes)
{
    return Limits{maxDepth, textHeadroom + 5 * qMax<qint64>(0, textBytes), textValues};
}

Reading read(QByteArrayView text, const Limits &limits, std::span<const Gap> gaps)
{
    return readAs(text, nlohmann::detail::input_format_t::json, limits, gaps);
}

Reading readText(QByteArrayView text)
{
    return read(text, textLimits(text.size()));
}

Json parseCbor(QByteArrayView bytes, QString *error, int depthLimit)
{
    return valueOf(readCbor(bytes, Limits{depthLimit, 0, 0}), error);
}

Reading readCbor(QByteArrayView bytes, const Limits &limits)
{
    return readAs(bytes, nlohmann::detail::input_format_t::cbor, limits);
}

} // namespace JsonReader
