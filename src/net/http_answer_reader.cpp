#include "net/http_answer_reader.h"

#include "net/large_pages.h"

#include <QIODevice>

#include <boost/beast/core/string.hpp>
#include <boost/beast/http/basic_parser.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/field.hpp>

#include <algorithm>
#include <limits>

namespace http = boost::beast::http;
using boost::beast::error_code;
using boost::beast::string_view;

namespace {

// What a line the parser waits the end of is completed with at a time: a few lines' worth, so a
// large read is not copied behind a short piece of a head.
constexpr qsizetype pieceBytes = 16 << 10;

QString cutReason()
{
    return QStringLiteral("the connection was closed before the answer was whole");
}

QString unconfirmedEndReason()
{
    return QStringLiteral("the connection was closed without TLS close_notify, so the answer may be cut");
}

QString reasonOf(const error_code &ec)
{
    if (ec == http::error::header_limit)
        return QStringLiteral("the answer's head is too long");
    if (ec == http::error::body_limit)
        return QStringLiteral("the answer is too large");
    if (ec == http::error::partial_message)
        return cutReason();
    if (ec == http::error::bad_version || ec == http::error::bad_status || ec == http::error::bad_reason)
        return QStringLiteral("the answer is not HTTP/1.1");
    if (ec == http::error::bad_content_length)
        return QStringLiteral("the answer's length is malformed or given twice");
    if (ec == http::error::bad_transfer_encoding)
        return QStringLiteral("the answer's transfer coding is malformed or goes with a length");
    if (ec == http::error::bad_chunk || ec == http::error::bad_chunk_extension)
        return QStringLiteral("a chunk of the answer is malformed");
    return QStringLiteral("the answer's head is malformed");
}

HttpAnswerReader::Failure failureOf(const error_code &ec)
{
    if (ec == http::error::header_limit)
        return HttpAnswerReader::Failure::tooLong;
    if (ec == http::error::body_limit)
        return HttpAnswerReader::Failure::tooLarge;
    if (ec == http::error::partial_message)
        return HttpAnswerReader::Failure::cut;
    return HttpAnswerReader::Failure::malformed;
}

// A decimal length and nothing else: the parser takes "36, 36" and a repeated field of the same
// value, which only a broken peer sends.
std::optional<qint64> plainLength(string_view value)
{
    if (value.empty() || value.size() > 18)
        return std::nullopt;
    qint64 length = 0;
    for (const char c : value) {
        if (c < '0' || c > '9')
            return std::nullopt;
        length = length * 10 + (c - '0');
    }
    return length;
}

// The chunked codings a Transfer-Encoding field lists, or nothing when it lists any other coding
// (gzip, deflate, compress would leave the body in that coding, which no caller reads, and none is
// asked for). Empty list elements and the whitespace around a coding count for nothing.
std::optional<int> chunkedCodings(string_view value)
{
    int chunked = 0;
    std::size_t at = 0;
    while (at <= value.size()) {
        std::size_t end = value.find(',', at);
        if (end == string_view::npos)
            end = value.size();
        string_view coding = value.substr(at, end - at);
        while (!coding.empty() && (coding.front() == ' ' || coding.front() == '\t'))
            coding.remove_prefix(1);
        while (!coding.empty() && (coding.back() == ' ' || coding.back() == '\t'))
            coding.remove_suffix(1);
        if (!coding.empty()) {
            if (!boost::beast::iequals(coding, "chunked"))
                return std::nullopt;
            ++chunked;
        }
        at = end + 1;
    }
    return chunked;
}

// Makes room for `needed` bytes in a body kept up to `maxBytes` (the caller refuses a body that
// would pass it). The room grows by doubling, never past the limit: QByteArray's own growth copies
// the whole body into a block twice its size, which near a 512 MB limit holds 1 GB for a moment.
void makeRoom(QByteArray &body, qsizetype needed, qint64 maxBytes)
{
    constexpr qsizetype firstRoom = 64 << 10;
    if (needed <= body.capacity())
        return;
    const qsizetype doubled = std::max<qsizetype>(body.capacity() * 2, firstRoom);
    body.reserve(std::max<qsizetype>(needed, qsizetype(std::min<qint64>(doubled, maxBytes))));
    LargePages::advise(body);
}

} // namespace

class HttpAnswerReader::Parser final : public http::basic_parser<false> {
public:
    explicit Parser(HttpAnswerReader &reader)
        : m_reader(reader)
    {
    }

    // Bytes this parser took, head and body.
    qint64 used = 0;

private:
    // Any error stops the parser; the reader already holds the failure's reason.
    static void stop(error_code &ec) { ec = http::error::bad_value; }

    void on_request_impl(http::verb, string_view, string_view, int, error_code &ec) override { stop(ec); }
    void on_response_impl(int code, string_view, int, error_code &ec) override
    {
        if (!m_reader.onStatus(code))
            stop(ec);
    }
    void on_field_impl(http::field name, string_view, string_view value, error_code &ec) override
    {
        if (!m_reader.onField(name == http::field::content_type ? Field::contentType
                                  : name == http::field::location ? Field::location
                                  : name == http::field::content_length ? Field::contentLength
                                  : name == http::field::transfer_encoding ? Field::transferEncoding
                                                                           : Field::other,
                              value.data(), qsizetype(value.size())))
            stop(ec);
    }
    void on_header_impl(error_code &ec) override
    {
        if (!m_reader.onHeadEnd(chunked()))
            stop(ec);
    }
    void on_body_init_impl(const boost::optional<std::uint64_t> &length, error_code &ec) override
    {
        if (!m_reader.onBodyStart(length ? std::optional<quint64>(*length) : std::nullopt))
            stop(ec);
    }
    std::size_t on_body_impl(string_view body, error_code &ec) override
    {
        if (!m_reader.onBodyBytes(body.data(), qsizetype(body.size()))) {
            stop(ec);
            return 0;
        }
        return body.size();
    }
    void on_chunk_header_impl(std::uint64_t size, string_view, error_code &ec) override
    {
        if (size > 0 && !m_reader.onChunkAnnounced(size))
            stop(ec);
    }
    std::size_t on_chunk_body_impl(std::uint64_t, string_view body, error_code &ec) override
    {
        return on_body_impl(body, ec);
    }
    void on_finish_impl(error_code &) override {}

    HttpAnswerReader &m_reader;
};

HttpAnswerReader::HttpAnswerReader(Options options)
    : m_options(options)
{
    startParser();
}

HttpAnswerReader::~HttpAnswerReader() = default;

void HttpAnswerReader::startParser()
{
    m_parser = std::make_unique<Parser>(*this);
    m_parser->eager(true);
    m_parser->header_limit(std::uint32_t(maxHeadBytes - m_interimHeadBytes));
    // A sink's body is held to its own limit by the callbacks, once the status says whether the
    // body goes there. (The parser's own "no limit" refuses every declared length: it compares the
    // length with an empty limit.)
    m_parser->body_limit(m_options.sink ? std::numeric_limits<std::uint64_t>::max()
                                        : std::uint64_t(std::max<qint64>(0, m_options.maxBodyBytes)));
    m_parser->skip(m_options.headOnly);
    m_status.reset();
    m_contentType.clear();
    m_location.clear();
    m_declaredLength.reset();
    m_lengthSeen = false;
    m_chunkedCodings = 0;
    m_interim = false;
}

void HttpAnswerReader::fail(Failure failure, const QString &reason)
{
    if (ended())
        return;
    m_failure = failure;
    m_reason = reason;
    m_body = QByteArray();
}

void HttpAnswerReader::feed(const char *data, qsizetype size)
{
    while (size > 0 && !ended()) {
        if (m_pending.isEmpty()) {
            const qsizetype used = parse(data, size);
            data += used;
            size -= used;
            if (ended())
                break;
            // The parser waits for the end of a line: what is left of it is kept.
            m_pending = QByteArray(data, size);
            size = 0;
        } else {
            const qsizetype piece = std::min(size, pieceBytes);
            m_pending.append(data, piece);
            data += piece;
            size -= piece;
            const qsizetype used = parse(m_pending.constData(), m_pending.size());
            if (ended()) {
                if (m_whole)
                    m_extraBytes += m_pending.size() - used;
                m_pending = QByteArray();
                break;
            }
            m_pending.remove(0, used);
            if (m_pending.isEmpty())
                m_pending = QByteArray(); // the next line does not start behind a cut-off front
        }
        // A line the parser does not bound itself (a chunk's size, the trailers) is bounded here.
        if (m_pending.size() > maxHeadBytes)
            fail(Failure::tooLong, m_headRead ? QStringLiteral("a chunk's size line or the trailers are too long")
                                              : QStringLiteral("the answer's head is too long"));
    }
    if (m_whole)
        m_extraBytes += size;
}

std::span<char> HttpAnswerReader::bodyRoom()
{
    if (ended() || !m_headRead || m_toSink || !m_pending.isEmpty() || !m_parser->is_header_done()
        || m_parser->is_done() || m_parser->chunked())
        return {};
    qint64 lacking = m_options.maxBodyBytes - m_bodyBytes;
    if (m_declaredLength)
        lacking = std::min(lacking, *m_declaredLength - m_bodyBytes);
    else if (lacking > 0)
        makeRoom(m_body, m_body.size() + 1, m_options.maxBodyBytes);
    const qsizetype room = std::min<qint64>(m_body.capacity() - m_body.size(), lacking);
    if (room <= 0)
        return {};
    return {m_body.data() + m_body.size(), std::size_t(room)};
}

void HttpAnswerReader::feedInPlace(qsizetype size)
{
    feed(m_body.constData() + m_body.size(), size);
}

qsizetype HttpAnswerReader::parse(const char *data, qsizetype size)
{
    qsizetype used = 0;
    while (used < size && !ended()) {
        error_code ec;
        const auto taken = qsizetype(m_parser->put(boost::asio::const_buffer(data + used, std::size_t(size - used)), ec));
        used += taken;
        m_parser->used += taken;
        if (ec == http::error::need_more)
            break;
        if (ec) {
            fail(failureOf(ec), reasonOf(ec));
            break;
        }
        if (!m_parser->is_done()) {
            if (taken == 0)
                break;
            continue;
        }
        if (!m_interim) {
            m_whole = true;
            // Whole by its own framing: the connection may carry another exchange unless the
            // server says it closes it (or speaks HTTP/1.0 without keep-alive).
            m_keepsConnection = m_parser->keep_alive();
            break;
        }
        // An interim answer: the real one follows, within what is left of the head's limit.
        m_interimHeadBytes += m_parser->used;
        if (++m_interimAnswers > maxInterimAnswers) {
            fail(Failure::malformed, QStringLiteral("the answer sent more than %1 interim answers").arg(maxInterimAnswers));
            break;
        }
        if (m_interimHeadBytes >= maxHeadBytes) {
            fail(Failure::tooLong, QStringLiteral("the answer's head is too long"));
            break;
        }
        startParser();
    }
    return used;
}

void HttpAnswerReader::feedEnd()
{
    if (ended())
        return;
    if (!m_parser->got_some()) {
        fail(Failure::cut, cutReason());
        return;
    }
    error_code ec;
    m_parser->put_eof(ec);
    if (ec || !m_parser->is_done() || m_interim)
        fail(Failure::cut, cutReason());
    else
        m_whole = true;
}

void HttpAnswerReader::feedCut()
{
    if (ended())
        return;
    // A body that would end with the connection is whole only when its end is known for one.
    fail(Failure::cut, m_headRead && !m_parser->chunked() && !m_parser->content_length() ? unconfirmedEndReason()
                                                                                         : cutReason());
}

bool HttpAnswerReader::onStatus(int status)
{
    // Three digits from 000 to 099 are no status of any class.
    if (status < 100) {
        fail(Failure::malformed, QStringLiteral("the answer is not HTTP/1.1"));
        return false;
    }
    m_status = status;
    m_interim = status <= 199;
    return true;
}

bool HttpAnswerReader::onField(Field field, const char *value, qsizetype size)
{
    switch (field) {
    case Field::contentType:
        m_contentType = QByteArray(value, size);
        break;
    case Field::location:
        m_location = QByteArray(value, size);
        break;
    case Field::contentLength: {
        const std::optional<qint64> length = plainLength(string_view(value, std::size_t(size)));
        if (m_lengthSeen || !length) {
            fail(Failure::malformed, QStringLiteral("the answer's length is malformed or given twice"));
            return false;
        }
        m_lengthSeen = true;
        m_declaredLength = length;
        break;
    }
    case Field::transferEncoding: {
        // Exactly one chunked coding, over all the fields: chunked twice is no framing at all, and
        // the parser reads a body to the close where its first chunked is not the list's last
        // coding, the chunks' framing taken as the body.
        const std::optional<int> chunked = chunkedCodings(string_view(value, std::size_t(size)));
        m_chunkedCodings += chunked.value_or(0);
        if (!chunked || *chunked == 0 || m_chunkedCodings > 1) {
            fail(Failure::malformed, QStringLiteral("the answer's transfer coding is not chunked"));
            return false;
        }
        break;
    }
    case Field::other:
        break;
    }
    return true;
}

bool HttpAnswerReader::onHeadEnd(bool parserChunked)
{
    // The parser reads the body as chunks exactly when the fields said so: were it to read them
    // otherwise, the chunks' framing would become the body.
    if (parserChunked != (m_chunkedCodings == 1)) {
        fail(Failure::malformed, QStringLiteral("the answer's transfer coding is not chunked"));
        return false;
    }
    if (m_interim)
        return true;
    m_headRead = true;
    m_toSink = m_options.sink && *m_status >= 200 && *m_status <= 299;
    return true;
}

bool HttpAnswerReader::onBodyStart(std::optional<quint64> length)
{
    if (!length)
        return true;
    if (*length > quint64(std::max<qint64>(0, bodyLimit()))) {
        fail(Failure::tooLarge, QStringLiteral("the answer is too large"));
        return false;
    }
    if (!m_toSink) {
        m_body.reserve(qsizetype(*length));
        LargePages::advise(m_body);
    }
    return true;
}

bool HttpAnswerReader::onChunkAnnounced(quint64 size)
{
    // Refused as soon as its size is known, before the chunk itself is waited for.
    if (size > quint64(std::max<qint64>(0, bodyLimit() - m_bodyBytes))) {
        fail(Failure::tooLarge, QStringLiteral("the answer is too large"));
        return false;
    }
    return true;
}

bool HttpAnswerReader::onBodyBytes(const char *data, qsizetype size)
{
    if (size == 0)
        return true;
    if (size > bodyLimit() - m_bodyBytes) {
        fail(Failure::tooLarge, QStringLiteral("the answer is too large"));
        return false;
    }
    if (m_toSink) {
        if (m_options.sink->write(data, size) != size) {
            fail(Failure::sinkFailed, m_options.sink->errorString());
            return false;
        }
    } else if (data == m_body.constData() + m_body.size()) {
        // Read into the body's room (bodyRoom()): already in its place.
        m_body.resize(m_body.size() + size);
    } else {
        makeRoom(m_body, m_body.size() + size, m_options.maxBodyBytes);
        m_body.append(data, size);
    }
    m_bodyBytes += size;
    return true;
}
