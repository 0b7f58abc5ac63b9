// The HTTP answer reader against a few thousand mutations of valid answers (cut short, sizes and
// lengths changed, transfer codings changed, bytes inserted, dropped and repeated), fed in pieces
// of random sizes and ended by a close that is known for one or not: whatever the bytes, each
// answer ends whole and right, or as a failure with its reason, within its limits, and none whose
// codings are other than one chunked is read. And the rules a mutation seldom reaches: which
// transfer codings are read, what an unconfirmed close leaves whole, a sink's limit.
#include "net/http_answer_reader.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>

namespace {

struct Sample {
    QByteArray bytes;
    int status = 0;
    QByteArray body;
};

class Mutations {
public:
    explicit Mutations(quint32 seed)
        : m_random(seed)
    {
    }

    int below(int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(m_random)); }

    QByteArray bytes(int size)
    {
        QByteArray out(size, Qt::Uninitialized);
        for (char &c : out)
            c = char(below(256));
        return out;
    }

    // A valid answer of one of the framings a service may use.
    Sample sample()
    {
        Sample s;
        s.body = bytes(below(4) == 0 ? 0 : below(20000));
        const QByteArray length = QByteArray::number(s.body.size());
        switch (below(6)) {
        case 0:
            s.status = 200;
            s.bytes = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + length + "\r\n\r\n" + s.body;
            break;
        case 1: {
            s.status = 200;
            s.bytes = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
            for (qsizetype at = 0; at < s.body.size();) {
                const qsizetype size = qMin<qsizetype>(1 + below(5000), s.body.size() - at);
                s.bytes += QByteArray::number(size, 16) + (below(3) == 0 ? ";ext=\"v\"" : "") + "\r\n"
                    + s.body.mid(at, size) + "\r\n";
                at += size;
            }
            s.bytes += below(2) == 0 ? QByteArray("0\r\n\r\n") : QByteArray("0\r\nX-Sum: 7\r\nX-End: 1\r\n\r\n");
            break;
        }
        case 2:
            // Ends with the connection.
            s.status = 500;
            s.bytes = "HTTP/1.1 500 Internal Server Error\r\nContent-Type: text/plain\r\n\r\n" + s.body;
            break;
        case 3:
            s.status = 201;
            s.bytes = "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a.css>\r\n\r\n"
                      "HTTP/1.1 201 Created\r\nContent-Length: "
                + length + "\r\n\r\n" + s.body;
            break;
        case 4:
            s.status = 204;
            s.body.clear();
            s.bytes = "HTTP/1.1 204 No Content\r\nContent-Length: 12\r\n\r\n";
            break;
        default:
            s.status = 404;
            s.bytes = "HTTP/1.0 404 Not Found\r\nContent-Length: " + length + "\r\n\r\n" + s.body;
            break;
        }
        return s;
    }

    // One to three changes of the kinds a broken or hostile peer makes.
    QByteArray mutate(QByteArray bytes)
    {
        static const QByteArray sizes[] = {"0", "1", "-1", "+24", "0x24", "99999999999999999999", "7fffffffffffffff",
                                           "ffffffffffffffff", "36, 36", "12abc", ""};
        static const QByteArray codings[] = {"chunked, chunked", "chunked,chunked", "CHUNKED", " chunked ,", "gzip, chunked",
                                             "chunked\r\nTransfer-Encoding: chunked", "chunked, identity", ",chunked",
                                             "chunked\r\ntransfer-encoding: gzip", "chunked\r\n chunked"};
        const int changes = 1 + below(3);
        for (int i = 0; i < changes && !bytes.isEmpty(); ++i) {
            const qsizetype at = below(int(bytes.size()));
            switch (below(7)) {
            case 0: // cut short
                bytes.truncate(at);
                break;
            case 1: { // a size or length changed: the run of digits nearest after `at`
                qsizetype start = at;
                while (start < bytes.size() && !std::isxdigit(static_cast<unsigned char>(bytes[start])))
                    ++start;
                qsizetype end = start;
                while (end < bytes.size() && std::isxdigit(static_cast<unsigned char>(bytes[end])))
                    ++end;
                const QByteArray size = below(2) == 0 ? sizes[below(int(std::size(sizes)))]
                                                      : QByteArray::number(below(40000), below(2) == 0 ? 10 : 16);
                bytes.replace(start, end - start, size);
                break;
            }
            case 2: // bytes inserted
                bytes.insert(at, below(2) == 0 ? bytes.mid(below(int(bytes.size())), 1 + below(16)) : this->bytes(1 + below(8)));
                break;
            case 3: // line ends inserted
                bytes.insert(at, below(2) == 0 ? "\r\n" : "\r\n\r\n");
                break;
            case 4: // bytes dropped
                bytes.remove(at, 1 + below(16));
                break;
            case 5: { // the transfer codings changed, or a list of them given to an answer without
                const QByteArray coding = codings[below(int(std::size(codings)))];
                const qsizetype field = bytes.indexOf("Transfer-Encoding: chunked");
                const qsizetype line = bytes.indexOf("\r\n");
                if (field >= 0)
                    bytes.replace(field + 19, 7, coding);
                else if (line >= 0)
                    bytes.insert(line + 2, "Transfer-Encoding: " + coding + "\r\n");
                break;
            }
            default: // a piece repeated
                bytes.insert(at, bytes.mid(at, 1 + below(64)));
                break;
            }
        }
        return bytes;
    }

    // Feeds `bytes` to `reader` in pieces of random sizes, then the connection's end, confirmed or
    // not. Whether the answer was whole before the end. Where the reader offers its body's room,
    // a piece is often read into it instead, as a connection read straight into the body is.
    bool feed(HttpAnswerReader &reader, const QByteArray &bytes, bool confirmedEnd = true)
    {
        for (qsizetype at = 0; at < bytes.size() && !reader.ended();) {
            qsizetype piece = qMin<qsizetype>(below(3) == 0 ? 1 + below(8) : 1 + below(4096), bytes.size() - at);
            const std::span<char> room = below(2) == 0 ? reader.bodyRoom() : std::span<char>();
            if (room.empty()) {
                reader.feed(bytes.constData() + at, piece);
            } else {
                piece = qMin(piece, qsizetype(room.size()));
                std::memcpy(room.data(), bytes.constData() + at, std::size_t(piece));
                reader.feedInPlace(piece);
            }
            at += piece;
        }
        const bool wholeBeforeEnd = reader.isWhole();
        if (confirmedEnd)
            reader.feedEnd();
        else
            reader.feedCut();
        return wholeBeforeEnd;
    }

private:
    std::mt19937 m_random;
};

// The chunked codings that the Transfer-Encoding fields of an answer's first head list, counted
// apart from the reader: nothing when they list another coding. A line that starts with
// whitespace goes on with the field before it.
std::optional<int> chunkedCodingsOf(const QByteArray &bytes)
{
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    int chunked = 0;
    bool inField = false;
    for (const QByteArray &line : bytes.left(end < 0 ? bytes.size() : end).split('\n').mid(1)) {
        QByteArray value;
        if (line.startsWith(' ') || line.startsWith('\t')) {
            if (!inField)
                continue;
            value = line;
        } else {
            const qsizetype colon = line.indexOf(':');
            inField = colon > 0 && line.left(colon).toLower() == "transfer-encoding";
            if (!inField)
                continue;
            value = line.mid(colon + 1);
        }
        for (const QByteArray &coding : value.split(',')) {
            const QByteArray name = coding.trimmed().toLower();
            if (name.isEmpty())
                continue;
            if (name != "chunked")
                return std::nullopt;
            ++chunked;
        }
    }
    return chunked;
}

struct Read {
    bool whole = false;
    HttpAnswerReader::Failure failure = HttpAnswerReader::Failure::none;
    std::optional<int> status;
    QByteArray body;
};

Read outcome(HttpAnswerReader &reader, const QBuffer *sink)
{
    EXPECT_TRUE(reader.ended());
    Read read{reader.isWhole(), reader.failure(), reader.status(), reader.takeBody()};
    if (reader.isWhole() && reader.toSink())
        read.body = sink->data();
    if (!reader.isWhole()) {
        EXPECT_FALSE(reader.reason().isEmpty());
        EXPECT_TRUE(read.body.isEmpty());
    }
    return read;
}

TEST(HttpAnswerReaderTest, validAnswersAreReadWholeAndRightHoweverTheyAreCut)
{
    Mutations random(7);
    for (int i = 0; i < 300; ++i) {
        const Sample sample = random.sample();
        HttpAnswerReader reader({qint64(1) << 20});
        random.feed(reader, sample.bytes);
        const Read read = outcome(reader, nullptr);
        ASSERT_TRUE(read.whole) << i << ": " << reader.reason().toStdString() << "\n" << sample.bytes.left(200).toStdString();
        EXPECT_EQ(read.status, sample.status);
        EXPECT_TRUE(read.body == sample.body) << i;
    }
}

TEST(HttpAnswerReaderTest, mutatedAnswersEndWholeOrWithTheirReasonWithinTheirLimits)
{
    Mutations random(20261216);
    constexpr qint64 smallCap = 12000;
    int whole = 0;
    int failed = 0;
    for (int i = 0; i < 4000; ++i) {
        const Sample sample = random.sample();
        const QByteArray bytes = random.mutate(sample.bytes);
        const qint64 cap = random.below(2) == 0 ? smallCap : qint64(1) << 20;
        const bool sunk = random.below(4) == 0;
        const qint64 sinkLimit = random.below(2) == 0 ? smallCap : std::numeric_limits<qint64>::max();
        const bool confirmedEnd = random.below(3) != 0;
        SCOPED_TRACE(testing::Message() << "mutation " << i << (confirmedEnd ? "" : " (unconfirmed end)") << ": "
                                        << bytes.left(160).toStdString());

        // Fed in random pieces, and at once: a reader's verdict does not depend on how the bytes came.
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        HttpAnswerReader pieces({cap, sunk ? &sink : nullptr, false, sinkLimit});
        const bool wholeBeforeEnd = random.feed(pieces, bytes, confirmedEnd);
        const Read read = outcome(pieces, &sink);
        QBuffer sinkAtOnce;
        sinkAtOnce.open(QIODevice::WriteOnly);
        HttpAnswerReader atOnce({cap, sunk ? &sinkAtOnce : nullptr, false, sinkLimit});
        atOnce.feed(bytes.constData(), bytes.size());
        if (confirmedEnd)
            atOnce.feedEnd();
        else
            atOnce.feedCut();
        const Read reference = outcome(atOnce, &sinkAtOnce);

        // (A head that is not HTTP may be refused at once or, when it came in pieces, once the
        // connection ends without it: either way a failure.)
        EXPECT_EQ(read.whole, reference.whole) << pieces.reason().toStdString() << " / " << atOnce.reason().toStdString();
        if (read.whole) {
            ++whole;
            // A final answer's codings are none or one chunked: chunked twice, or another coding,
            // would leave the chunks' framing in the body.
            if (bytes.startsWith("HTTP/1.") && bytes.size() > 9 && bytes[9] != '1') {
                const std::optional<int> chunked = chunkedCodingsOf(bytes);
                EXPECT_TRUE(chunked && *chunked <= 1) << "codings read as a body: " << read.body.left(40).toStdString();
            }
            ASSERT_TRUE(read.status.has_value());
            EXPECT_GE(*read.status, 200);
            EXPECT_LE(*read.status, 999);
            EXPECT_EQ(read.status, reference.status);
            EXPECT_TRUE(read.body == reference.body);
            EXPECT_LE(read.body.size(), pieces.toSink() ? sinkLimit : cap);
        } else {
            ++failed;
        }
        // An end not known for one completes nothing: what is whole was whole before it.
        if (!confirmedEnd) {
            EXPECT_EQ(read.whole, wholeBeforeEnd);
        }
        const bool toSink = sunk && sample.status < 300;
        if (bytes == sample.bytes && confirmedEnd && sample.body.size() <= (toSink ? sinkLimit : cap)) {
            EXPECT_TRUE(read.whole);
            EXPECT_TRUE(read.body == sample.body);
        }
    }
    // The mutations reach both ends.
    EXPECT_GT(whole, 400);
    EXPECT_GT(failed, 400);
}

// Only the chunked coding is read: any other (gzip, deflate) would hand its caller, or a download's
// file, the body still in that coding.
TEST(HttpAnswerReaderTest, onlyTheChunkedTransferCodingIsRead)
{
    struct Case {
        const char *fields;
        bool read;
    };
    const Case cases[] = {
        {"Transfer-Encoding: chunked\r\n", true},
        {"Transfer-Encoding: Chunked\r\n", true},
        {"Transfer-Encoding:  chunked \r\n", true},
        {"Transfer-Encoding: gzip, chunked\r\n", false},
        {"Transfer-Encoding: deflate,chunked\r\n", false},
        {"Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n", false},
        {"Transfer-Encoding: chunked, gzip\r\n", false},
        {"Transfer-Encoding: identity\r\n", false},
        {"Transfer-Encoding: chunkedx\r\n", false},
        // Exactly one chunked, however the fields are split, spaced or cased.
        {"Transfer-Encoding: chunked, chunked\r\n", false},
        {"Transfer-Encoding: CHUNKED ,\tChunked\r\n", false},
        {"Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n", false},
        {"transfer-encoding: chunked\r\nTRANSFER-ENCODING:  chunked \r\n", false},
        {"Transfer-Encoding: chunked\r\nX-Between: 1\r\nTransfer-Encoding: chunked\r\n", false},
        {"Transfer-Encoding: chunked\r\nTransfer-Encoding: gzip\r\n", false},
        {"Transfer-Encoding: \r\nTransfer-Encoding: chunked\r\n", false},
        {"Transfer-Encoding: chunked,\r\n", true},
        {"Transfer-Encoding: , chunked\r\n", true},
        {"Transfer-Encoding: ,\r\n", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fields);
        const QByteArray answer = "HTTP/1.1 200 OK\r\n" + QByteArray(c.fields) + "\r\n5\r\nhello\r\n0\r\n\r\n";
        HttpAnswerReader reader({1 << 20});
        reader.feed(answer.constData(), answer.size());
        reader.feedEnd();
        if (c.read) {
            ASSERT_TRUE(reader.isWhole()) << reader.reason().toStdString();
            EXPECT_EQ(reader.takeBody(), "hello");
        } else {
            EXPECT_EQ(reader.failure(), HttpAnswerReader::Failure::malformed);
            EXPECT_TRUE(reader.reason().startsWith(QStringLiteral("the answer's transfer coding is "))) << reader.reason().toStdString();
        }
    }
}

// A body that runs to the close is whole only when the close is known for one; an answer with its
// own end is whole however the connection then ends, and one short of it is cut either way.
TEST(HttpAnswerReaderTest, aCloseNotKnownForOneCompletesNothing)
{
    struct Case {
        const char *name;
        QByteArray answer;
        bool wholeOnConfirmedEnd;
        bool wholeOnUnconfirmedEnd;
    };
    const Case cases[] = {
        {"to the close", "HTTP/1.1 200 OK\r\n\r\nthe whole script", true, false},
        {"to the close, no body yet", "HTTP/1.1 200 OK\r\n\r\n", true, false},
        {"a length, all of it", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nabcd", true, true},
        {"a length, short of it", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabcd", false, false},
        {"chunks, to the last", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\n\r\n", true, true},
        {"chunks, short of the last", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n", false, false},
        {"no body", "HTTP/1.1 204 No Content\r\n\r\n", true, true},
        {"half a head", "HTTP/1.1 200 OK\r\nContent-", false, false},
    };
    for (const Case &c : cases) {
        for (const bool confirmed : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (confirmed ? ", confirmed" : ", unconfirmed"));
            HttpAnswerReader reader({1 << 20});
            reader.feed(c.answer.constData(), c.answer.size());
            if (confirmed)
                reader.feedEnd();
            else
                reader.feedCut();
            EXPECT_EQ(reader.isWhole(), confirmed ? c.wholeOnConfirmedEnd : c.wholeOnUnconfirmedEnd);
            if (!reader.isWhole()) {
                EXPECT_EQ(reader.failure(), HttpAnswerReader::Failure::cut);
                EXPECT_TRUE(reader.takeBody().isEmpty());
            }
        }
    }
}

// A sink takes a 2xx body up to its own limit, refused as soon as a length or chunk passes it; an
// error answer's body stays within the memory limit.
TEST(HttpAnswerReaderTest, aSinkTakesNoMoreThanItsLimit)
{
    constexpr qint64 limit = 10;
    struct Case {
        const char *name;
        QByteArray answer;
        qint64 sunkAtMost; // what the sink may have taken before the refusal
        bool whole;
    };
    const Case cases[] = {
        {"a length of the limit", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123456789", 10, true},
        {"a length past the limit", "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n0123456789A", 0, false},
        {"chunks past the limit",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n6\r\n012345\r\n6\r\n6789AB\r\n0\r\n\r\n", 6, false},
        {"to the close, past the limit", "HTTP/1.1 200 OK\r\n\r\n0123456789A", 10, false},
        {"an error body past the sink's limit, within memory's",
         "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 20\r\n\r\n0123456789ABCDEFGHIJ", 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        HttpAnswerReader reader({1 << 20, &sink, false, limit});
        reader.feed(c.answer.constData(), c.answer.size());
        reader.feedEnd();
        EXPECT_EQ(reader.isWhole(), c.whole) << reader.reason().toStdString();
        if (!c.whole) {
            EXPECT_EQ(reader.failure(), HttpAnswerReader::Failure::tooLarge);
        }
        EXPECT_LE(sink.data().size(), c.sunkAtMost);
    }
}

} // namespace
