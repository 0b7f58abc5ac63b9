// Crafted answers of hostile or broken peers (a service on the user's network, a proxy, a broken
// CDN or backend, someone on the way of a TLS connection) through the real client over loopback:
// each ends as it should, with the client letting go of the connection at once and its memory
// within the reply cap and 64 MB, what is made of the answer once read (its JSON values, its
// text) included.
#include "net_fixture.h"

#include "core/sp.h"
#include "core/sp_keys.h"
#include "download_double.h"
#include "net/ali_log.h"
#include "net/auth_apis.h"
#include "net/download_request.h"
#include "net/get_request.h"
#include "net/kivo_client.h"
#include "net/netx_exception.h"
#include "net/post_request.h"
#include "parts_body.h"
#include "raw_answer_peer.h"
#include "support/hash_collisions.h"

#include <algorithm>
#include <cctype>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

constexpr qint64 MB = qint64(1) << 20;
// Larger than the 64 MB of slack, so an answer held twice shows.
constexpr qint64 cap = 96 * MB;
constexpr qint64 slack = 64 * MB;
// How much an answer without end may send before the peer gives up and closes.
constexpr qint64 endless = cap + 2 * slack;
// The largest file a download writes here: below what an endless answer sends.
constexpr qint64 fileLimit = 128 * MB;

// Under AddressSanitizer freed memory stays resident for a while: the peak is the allocator's.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool peakIsMeaningful = false;
#else
constexpr bool peakIsMeaningful = true;
#endif

qint64 statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// The process's peak resident memory starts again from what it holds now.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

QByteArray repeated(const QByteArray &piece, qsizetype size)
{
    QByteArray out;
    out.reserve(size);
    while (out.size() < size)
        out += piece.left(size - out.size());
    return out;
}

const QByteArray pattern = [] {
    QByteArray bytes(64 << 10, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char('a' + (i * 7 + i / 251) % 26);
    return bytes;
}();

const QByteArray chunkedHead = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nTransfer-Encoding: chunked\r\n\r\n";

// How a row's request goes out.
enum class Way {
    get,           // a GET read as bytes (the picture loader's)
    streamedPost,  // an engine's POST whose body of 32 MB is made while it is sent
    typedFormPost, // a form POST whose headers name another content type
    download,      // a download to a file
    viaProxy,      // an https GET through the user's proxy, which is the peer
    otherScheme,   // an ftp address that reaches the peer's port
    httpsGet,      // a GET over TLS
    httpsDownload, // a download over TLS
    json,          // a GET read as JSON (an engine's model list)
    text,          // a GET read as text
    usageLog,      // an event of the usage log, which drops the answer: `reason` is what it logs
    login,         // the backend's login, read as its envelope: the status is the envelope's code,
                   // the body its message and the user's uuid, with a space between
};

bool isDownload(Way way)
{
    return way == Way::download || way == Way::httpsDownload;
}

bool overTls(Way way)
{
    return way == Way::httpsGet || way == Way::httpsDownload;
}

struct Row {
    const char *name;
    RawAnswerPeer::Script script;
    Way way = Way::get;
    // A whole answer: its status and body (`bodyPiece` repeated up to `bodySize`).
    std::optional<int> status{};
    QByteArray bodyPiece{};
    qint64 bodySize = 0;
    // Else a failure of this type whose message holds `reason`.
    NetXErrorType failure = NetXErrorType::unknown;
    const char *reason = "";
    // What the peer may have written before the client let go; 0 for no bound.
    qint64 peerBound = 0;
    // What the process may hold besides what it held before.
    qint64 memoryBound = cap + slack;
    // The request's whole time, for a peer that drips.
    int overallMs = 0;
    // In place of `script`: a JSON answer of an object of this many keys made to share one
    // std::hash value (made when the row runs), which must be read whole.
    std::size_t collidingKeys = 0;
};

void PrintTo(const Row &row, std::ostream *out)
{
    *out << row.name;
}

RawAnswerPeer::Script endlessAfter(QByteArray answer, QByteArray fill)
{
    return {std::move(answer), {}, std::move(fill), endless, {}, false, true};
}

RawAnswerPeer::Script answered(QByteArray answer, bool close = true)
{
    return {std::move(answer), {}, {}, 0, {}, false, close};
}

QByteArray jsonHead(qint64 length)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(length) + "\r\n\r\n";
}

RawAnswerPeer::Script jsonAnswered(const QByteArray &json)
{
    return answered(jsonHead(json.size()) + json);
}

// A JSON array of `unit` over and over, about `size` bytes long.
RawAnswerPeer::Script swelling(const QByteArray &unit, qint64 size)
{
    const qint64 fill = (size - 2 - unit.size()) / unit.size() * unit.size();
    const QByteArray tail = unit.chopped(1) + "]";
    return {jsonHead(1 + fill + tail.size()) + "[", {}, unit.repeated(int((64 << 10) / unit.size())), fill, tail};
}

RawAnswerPeer::Script answeredOverTls(QByteArray answer, RawAnswerPeer::TlsEnd end)
{
    return {std::move(answer), {}, {}, 0, {}, false, true, end};
}

// An object of `members` keys of one std::hash value, each holding its number, as a JSON answer.
RawAnswerPeer::Script collidingObject(std::size_t members)
{
    QByteArray body = "{";
    std::size_t number = 0;
    for (const std::string &key : HashCollisions::keys(members))
        body += "\"" + QByteArray::fromStdString(key) + "\":" + QByteArray::number(qulonglong(number++)) + ",";
    body.back() = '}';
    return answered(jsonHead(body.size()) + body);
}

// The login's answer with a character cut short at the end of its message ("登录成功" short of
// its last byte) and at the end of the user's uuid (one byte of three), and what is read of them.
const QByteArray loginAnswer = "{\"code\":1,\"msg\":\"\xe7\x99\xbb\xe5\xbd\x95\xe6\x88\x90\xe5\x8a\","
                               "\"data\":{\"userInfo\":{\"token\":\"tok-1\",\"uuid\":\"\xe7\x94\xa8\xe6\x88\xb7\xe7\"},"
                               "\"mix_type\":[],\"font_type\":[]}}";
const QByteArray loginRead = QStringLiteral(u"登录成\uFFFD 用户\uFFFD").toUtf8();

QByteArray manyHeaders(int count)
{
    QByteArray head = "HTTP/1.1 200 OK\r\n";
    for (int i = 0; i < count; ++i)
        head += "X-H" + QByteArray::number(i) + ": v\r\n";
    return head + "Content-Length: 2\r\n\r\nok";
}

const Row rows[] = {
    // Chunk sizes that overflow once added to what came before.
    {"chunk size near 2^63 after a chunk", endlessAfter(chunkedHead + "1\r\nA\r\n7fffffffffffffff\r\n", pattern),
     Way::get, {}, {}, 0, NetXErrorType::incorrect, "larger than the limit", slack},
    {"chunk size of 2^64 - 1", endlessAfter(chunkedHead + "ffffffffffffffff\r\n", pattern), Way::get, {}, {}, 0,
     NetXErrorType::incorrect, "larger than the limit", slack},
    // Lines without end where a chunk's size, extension or trailers go.
    {"endless chunk-size line", endlessAfter(chunkedHead + "1", QByteArray(4096, '0')), Way::get, {}, {}, 0,
     NetXErrorType::unknown, "chunk's size line or the trailers are too long", slack},
    {"endless chunk extension", endlessAfter(chunkedHead + "5;name=", QByteArray(4096, 'e')), Way::get, {}, {}, 0,
     NetXErrorType::unknown, "chunk's size line or the trailers are too long", slack},
    {"endless trailer section", endlessAfter(chunkedHead + "1\r\nA\r\n0\r\n", "X-Trailer: tttttttttttttttt\r\n"),
     Way::get, {}, {}, 0, NetXErrorType::unknown, "chunk's size line or the trailers are too long", slack},
    // One chunk as large as the cap is read as it comes, into one buffer.
    {"one chunk of exactly the cap",
     {chunkedHead + QByteArray::number(cap, 16) + "\r\n", {}, pattern, cap, "\r\n0\r\n\r\n", false, false}, Way::get,
     200, pattern, cap},
    {"one chunk of the cap less one byte",
     {chunkedHead + QByteArray::number(cap - 1, 16) + "\r\n", {}, pattern, cap - 1, "\r\n0\r\n\r\n", false, false},
     Way::get, 200, pattern, cap - 1},
    // An interim answer while the body is being sent does not stop the body.
    {"interim answer while the body is sent",
     {"HTTP/1.1 100 Continue\r\n\r\n", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", {}, 0, {}, false, false},
     Way::streamedPost, 200, "ok", 2},
    {"interim answers without end", endlessAfter({}, "HTTP/1.1 100 Continue\r\n\r\n"), Way::get, {}, {}, 0,
     NetXErrorType::unknown, "more than 8 interim answers", 8 * MB},
    // Malformed framing fails as the request layer's other failures do, never as a whole empty answer.
    {"length -1", answered("HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n"), Way::get, {}, {}, 0,
     NetXErrorType::unknown, "length is malformed"},
    {"length past 2^64", answered("HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n"), Way::get, {}, {},
     0, NetXErrorType::unknown, "length is malformed"},
    {"length 12abc", answered("HTTP/1.1 200 OK\r\nContent-Length: 12abc\r\n\r\n"), Way::get, {}, {}, 0,
     NetXErrorType::unknown, "length is malformed"},
    {"length 36, 36", answered("HTTP/1.1 200 OK\r\nContent-Length: 36, 36\r\n\r\n" + QByteArray(36, 'x')), Way::get,
     {}, {}, 0, NetXErrorType::unknown, "length is malformed or given twice"},
    {"two different lengths", answered("HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 5\r\n\r\nabcde"),
     Way::get, {}, {}, 0, NetXErrorType::unknown, "length is malformed or given twice"},
    {"chunk size +24", answered(chunkedHead + "+24\r\n" + QByteArray(36, 'x') + "\r\n0\r\n\r\n"), Way::get, {}, {}, 0,
     NetXErrorType::unknown, "chunk of the answer is malformed"},
    {"chunk size 0x24", answered(chunkedHead + "0x24\r\n" + QByteArray(36, 'x') + "\r\n0\r\n\r\n"), Way::get, {}, {}, 0,
     NetXErrorType::unknown, "chunk of the answer is malformed"},
    // A download is written to its file as it comes, up to its limit; a failed one's error body is
    // kept only for its log line.
    {"download of one endless chunk", endlessAfter(chunkedHead + "10000000000\r\n", pattern), Way::download, {}, {}, 0,
     NetXErrorType::incorrect, "larger than the limit of 128 MB", fileLimit + slack, slack},
    {"download whose error body is one endless chunk",
     endlessAfter("HTTP/1.1 500 Internal Server Error\r\nTransfer-Encoding: chunked\r\n\r\n10000000000\r\n", pattern),
     Way::download, {}, {}, 0, NetXErrorType::incorrect, "status 500", slack, slack},
    // A proxy's answer to CONNECT is read within the head's limit.
    {"proxy's endless answer to CONNECT",
     endlessAfter("HTTP/1.1 200 Connection established\r\n", "X-Pad: pppppppppppppppppppppppp\r\n"), Way::viaProxy, {}, {},
     0, NetXErrorType::unknown, "the proxy's answer: the answer's head is too long", slack},
    // The request's content type goes out once, in place of the Content-Type of its headers.
    {"content type sent once", answered("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"), Way::typedFormPost, 200,
     "ok", 2},
    // An address of another scheme is refused before any connection.
    {"ftp address", answered("220 ftp ready\r\n"), Way::otherScheme, {}, {}, 0, NetXErrorType::unknown,
     "not http or https"},
    // Chunked twice is no framing: read to the close, the chunks' size lines would become the body.
    {"chunked, chunked to a download",
     answered("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked, chunked\r\n\r\n24\r\n" + QByteArray(36, 'x') + "\r\n0\r\n\r\n"),
     Way::download, {}, {}, 0, NetXErrorType::unknown, "transfer coding is not chunked"},
    {"chunked in two fields",
     answered("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n24\r\n"
              + QByteArray(36, 'x') + "\r\n0\r\n\r\n"),
     Way::get, {}, {}, 0, NetXErrorType::unknown, "transfer coding is malformed"},
    // A text answer's malformed UTF-8 is replaced, as a text is read; the rest of it holds.
    {"a login answer with a cut UTF-8 character",
     jsonAnswered(loginAnswer), Way::login, 1, loginRead, loginRead.size()},
    {"an engine's JSON answer with a stray byte",
     jsonAnswered("{\"images\":[\"pic\xff\"]}"), Way::json, 200, "pic\xef\xbf\xbd", 6},
    // Each stray byte takes three once replaced: a repair that would not fit beside the answer is
    // refused before it is made.
    {"a login answer of 60 MB of stray bytes",
     {jsonHead(17 + 60 * MB + 2) + R"({"code":1,"msg":")", {}, QByteArray(64 << 10, '\xff'), 60 * MB, R"("})"},
     Way::login, {}, {}, 0, NetXErrorType::incorrect, "res is invalid"},

    // What is made of an answer within the cap: JSON of many tiny values swells twentyfold once read,
    // and a text takes twice the body again in UTF-16.
    {"30 MB of empty objects {} as a JSON answer", swelling("{},", 30 * MB), Way::json, {}, {}, 0, NetXErrorType::incorrect,
     "the answer cannot be read"},
    {"30 MB of empty texts \"\" as a JSON answer", swelling("\"\",", 30 * MB), Way::json, {}, {}, 0, NetXErrorType::incorrect,
     "the answer cannot be read"},
    {"a picture of 24 MB in a JSON answer",
     {jsonHead(24 * MB + 15) + R"({"images":[")", {}, pattern, 24 * MB, R"("]})"}, Way::json, 200, pattern, 24 * MB},
    {"a text answer of exactly the cap", {jsonHead(cap), {}, pattern, cap}, Way::text, {}, {}, 0,
     NetXErrorType::incorrect, "larger than the limit of 53 MB", slack},
    {"a text answer of 40 MB", {jsonHead(40 * MB), {}, pattern, 40 * MB}, Way::text, 200, pattern, 40 * MB},
    {"a usage-log answer of exactly the cap", {jsonHead(cap), {}, pattern, cap}, Way::usageLog, {}, {}, 0,
     NetXErrorType::unknown, "the answer is larger than the limit of 64 KB", slack, slack},
    // Keys that share one value of an unkeyed hash cost a table keyed by it a walk over all of
    // them for each member: a hundred thousand took the reader a minute and a half, and its time
    // grew with the square of the keys.
    {"an object of 250,000 keys of one std::hash value as a JSON answer", {}, Way::json, 200, {}, 0,
     NetXErrorType::unknown, "", 0, cap + slack, 0, 250000},

    // Answers the client held before, which must keep holding.
    {"endless head", endlessAfter("HTTP/1.1 200 OK\r\n", "X-Pad: hhhhhhhhhhhhhhhhhhhhhhhh\r\n"), Way::get, {}, {}, 0,
     NetXErrorType::unknown, "head is too long", slack},
    {"7,000 headers", answered(manyHeaders(7000)), Way::get, {}, {}, 0, NetXErrorType::unknown, "head is too long"},
    {"an answer dripped a byte at a time",
     {"HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n", {}, "d", 1000000, {}, true, false}, Way::get, {}, {}, 0,
     NetXErrorType::timeout, "overall time-out", 0, cap + slack, 2000},
    {"closed in the middle of the head", answered("HTTP/1.1 200 OK\r\nContent-Ty"), Way::get, {}, {}, 0,
     NetXErrorType::unknown, "closed before the answer was whole"},
    {"a length with chunks",
     answered("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nabcde\r\n0\r\n\r\n"),
     Way::get, {}, {}, 0, NetXErrorType::unknown, "goes with a length"},
    {"chunks with extensions and trailers",
     answered(chunkedHead + "3;x=\"y\"\r\nabc\r\n1\r\nd\r\n0\r\nX-Sum: 1\r\nX-End: 2\r\n\r\n", false), Way::get, 200,
     "abcd", 4},
    {"204 with a length, the connection kept", answered("HTTP/1.1 204 No Content\r\nContent-Length: 10\r\n\r\n", false),
     Way::get, 204, {}, 0},
    // (Not a 2xx status: a bad answer, but one that ends with its head.)
    {"304, the connection kept", answered("HTTP/1.1 304 Not Modified\r\nTransfer-Encoding: chunked\r\n\r\n", false),
     Way::get, {}, {}, 0, NetXErrorType::incorrect, "status 304"},
};

class HostileAnswerTest : public NetFixture, public testing::WithParamInterface<Row> {
protected:
    void SetUp() override
    {
        NetFixture::SetUp();
        qputenv("PIXVANE_MAX_REPLY_MB", QByteArray::number(cap / MB));
        qputenv("PIXVANE_MAX_DOWNLOAD_MB", QByteArray::number(fileLimit / MB));
    }
    void TearDown() override
    {
        qunsetenv("PIXVANE_MAX_DOWNLOAD_MB");
        qunsetenv("PIXVANE_MAX_REPLY_MB");
        NetFixture::TearDown();
    }

    struct Result {
        std::optional<NetXException> failure;
        int status = 0;
        QByteArray body;
        // The members of a JSON object answered.
        std::size_t members = 0;
    };

    template<typename T>
    static Result resultOf(KivoClient::Sent<T> sent)
    {
        Result result{std::move(sent.failure), sent.response.code.value_or(0), {}};
        if (!sent.response.data)
            return result;
        if constexpr (std::is_same_v<T, QByteArray>) {
            result.body = std::move(*sent.response.data);
        } else if constexpr (std::is_same_v<T, QString>) {
            result.body = sent.response.data->toUtf8();
        } else if constexpr (std::is_same_v<T, Json>) {
            // The picture of an engine's answer.
            const Json &value = *sent.response.data;
            if (value.is_object() && value.value("images", Json()).is_array())
                result.body = QByteArray::fromStdString(value["images"][0].get<std::string>());
            if (value.is_object())
                result.members = value.size();
        }
        return result;
    }

    // Sends one event of the usage log to the peer and waits until the log let go of its
    // connection and the process settled: the event is not awaited by anyone, and nothing shows
    // what became of its answer but the log.
    void sendUsageEvent(const RawAnswerPeer &peer)
    {
        const QByteArray logUrl = qgetenv("PIXVANE_LOG_URL");
        qputenv("PIXVANE_LOG_URL", peer.url({}).toUtf8());
        AliLog(nullptr).Send(QStringLiteral("generate"), QStringLiteral("success"));
        qputenv("PIXVANE_LOG_URL", logUrl);
        driveUntil([&] { return peer.connections() > 0 && peer.openConnections() == 0; }, 0);
        pumpFor(100);
    }

    QCoro::Task<Result> send(const Row &row, const RawAnswerPeer &peer)
    {
        KivoClient client;
        std::shared_ptr<NetXAbsRequest> request;
        switch (row.way) {
        case Way::get:
        case Way::httpsGet:
        case Way::viaProxy:
        case Way::otherScheme:
            request = std::make_shared<GetRequest>(
                row.way == Way::get || row.way == Way::httpsGet ? peer.url(QStringLiteral("/p.png"))
                : row.way == Way::viaProxy ? QStringLiteral("https://images.pixvane.invalid/p.png")
                                           : QStringLiteral("ftp://127.0.0.1:%1/p.png").arg(peer.port()));
            break;
        case Way::streamedPost: {
            auto post = std::make_shared<PostRequest>(peer.url(QStringLiteral("/sdapi/v1/txt2img")),
                                                      QStringLiteral("application/json"), false, false, true);
            post->body = std::make_shared<PartsBody>(QByteArray(32 * MB, 'u'), MB);
            request = post;
            break;
        }
        case Way::typedFormPost: {
            auto post = std::make_shared<PostRequest>(peer.url(QStringLiteral("/api/aiTask/taskInfo")),
                                                      QString::fromLatin1(PostRequest::formContentType), false, false,
                                                      true);
            post->addParam(QStringLiteral("task_id"), "task-1");
            post->headers["Content-Type"] = "application/json; charset=utf-8";
            post->headers["accept"] = "application/json";
            request = post;
            break;
        }
        case Way::download:
        case Way::httpsDownload: {
            auto download = std::make_shared<DownloadRequest>(peer.url(QStringLiteral("/setup.exe")), downloadPath());
            co_return resultOf(co_await client.tryDownload(download));
        }
        case Way::json:
        case Way::text:
            request = std::make_shared<GetRequest>(peer.url(QStringLiteral("/sdapi/v1/sd-models")));
            break;
        case Way::usageLog:
            co_return Result{};
        case Way::login: {
            const QByteArray backend = qgetenv("PIXVANE_BACKEND_URL");
            qputenv("PIXVANE_BACKEND_URL", peer.url({}).toUtf8());
            auto logging = AuthApis(netx).accountLogin(QStringLiteral("someone"), QStringLiteral("secret"));
            const BaseResponse<LoginEntity> login = co_await logging;
            qputenv("PIXVANE_BACKEND_URL", backend);
            Result result{std::nullopt, login.code.value_or(0), {}};
            if (!login.isDataOK())
                result.failure = NetXServerError(login.code.value_or(0), login.msg.value_or(QString()));
            else
                result.body = login.msg.value_or(QString()).toUtf8() + ' ' + login.data->userInfo.uuid.toUtf8();
            co_return result;
        }
        }
        request->printLog = false;
        if (row.overallMs > 0)
            request->overallTimeout = row.overallMs;
        if (row.way == Way::json)
            co_return resultOf(co_await client.trySendJson(request));
        if (row.way == Way::text)
            co_return resultOf(co_await client.trySendText(request));
        co_return resultOf(co_await client.trySendBytes(request));
    }

    QString downloadPath() const { return TestSupport::dataDir() + QStringLiteral("/dl/setup.exe"); }
};

TEST_P(HostileAnswerTest, endsAsItShouldWithinItsBounds)
{
    const Row &row = GetParam();
    RawAnswerPeer peer(row.collidingKeys > 0 ? collidingObject(row.collidingKeys) : row.script);
    std::optional<DownloadDouble::TrustScope> trust;
    if (overTls(row.way)) {
        trust.emplace();
        ASSERT_TRUE(peer.listenTls(DownloadDouble::authority(), DownloadDouble::key()));
    } else {
        ASSERT_TRUE(peer.listen());
    }
    if (row.way == Way::viaProxy)
        SP::set(QString::fromLatin1(SpKeys::proxyIp), QStringLiteral("127.0.0.1:%1").arg(peer.port()));
    const QByteArray earlier = "the installer downloaded before";
    if (isDownload(row.way)) {
        QDir().mkpath(TestSupport::dataDir() + QStringLiteral("/dl"));
        QFile file(downloadPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(earlier);
    }

    resetPeak();
    const qint64 beforeKb = statusKb("VmRSS:");
    // Where the old client stopped for good, the clock moves so that it runs into its time-out.
    const bool clockMoves = row.overallMs > 0 || row.way == Way::streamedPost;
    const Result result = drive(send(row, peer), clockMoves ? 50 : 0);
    if (row.way == Way::usageLog)
        sendUsageEvent(peer);
    const qint64 peakKb = statusKb("VmHWM:");

    if (row.way == Way::usageLog) {
        EXPECT_TRUE(capturedLog().contains(QLatin1String(row.reason))) << capturedLog().right(2000).toStdString();
    } else if (row.status) {
        ASSERT_FALSE(result.failure) << result.failure->msg().toStdString();
        EXPECT_EQ(result.status, *row.status);
        if (!isDownload(row.way)) {
            EXPECT_EQ(result.body.size(), row.bodySize);
            EXPECT_TRUE(result.body == repeated(row.bodyPiece, row.bodySize)) << "the body is not the one sent";
        }
        if (row.collidingKeys > 0) {
            EXPECT_EQ(result.members, row.collidingKeys);
        }
    } else {
        ASSERT_TRUE(result.failure) << "an answer of " << result.body.size() << " bytes";
        EXPECT_EQ(result.failure->errorType(), row.failure) << result.failure->msg().toStdString();
        EXPECT_TRUE(result.failure->msg().contains(QLatin1String(row.reason))) << result.failure->msg().toStdString();
    }
    if (row.peerBound > 0) {
        EXPECT_LT(peer.written(), row.peerBound) << "the client read on";
    }
    if (peakIsMeaningful) {
        EXPECT_LT((peakKb - beforeKb) * 1024, row.memoryBound)
            << "peak " << peakKb / 1024 << " MB, before " << beforeKb / 1024 << " MB";
    }
    EXPECT_TRUE(TestSupport::waitUntil([&] { return peer.openConnections() == 0 || !row.script.close; }));

    if (isDownload(row.way)) {
        // A whole download takes the earlier file's place; a failed one leaves it as it was.
        QFile file(downloadPath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll() == (row.status ? repeated(row.bodyPiece, row.bodySize) : earlier));
        EXPECT_EQ(QDir(QFileInfo(downloadPath()).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("setup.exe")})
            << "a partial file stayed behind";
    }
    if (row.way == Way::typedFormPost) {
        const QList<QByteArray> lines = peer.heads().toLower().split('\n');
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const QByteArray &line) { return line.startsWith("content-type:"); }),
                  1)
            << peer.heads().toStdString();
        EXPECT_TRUE(peer.heads().contains("Content-Type: application/x-www-form-urlencoded\r\n"));
    }
    if (row.way == Way::otherScheme) {
        EXPECT_EQ(peer.connections(), 0);
    }
}

std::string rowName(const testing::TestParamInfo<Row> &info)
{
    std::string name;
    for (const char *c = info.param.name; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Rows, HostileAnswerTest, testing::ValuesIn(rows), rowName);

const QByteArray toTheClose = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n";
const QByteArray script = "var doc = app.activeDocument; doc.selection.selectAll(); // the whole script";

// How a connection ends tells whether a body that runs to its end is whole: over TLS only
// close_notify does, and it ends the answer at once. What a download takes for its file.
const Row endsAndFilesRows[] = {
    {"https answer to the close, cut without close_notify",
     answeredOverTls(toTheClose + script, RawAnswerPeer::TlsEnd::bare), Way::httpsGet, {}, {}, 0,
     NetXErrorType::unknown, "without TLS close_notify"},
    {"https download to the close, cut without close_notify",
     answeredOverTls(toTheClose + script, RawAnswerPeer::TlsEnd::bare), Way::httpsDownload, {}, {}, 0,
     NetXErrorType::unknown, "without TLS close_notify"},
    {"https answer to the close, ended by close_notify",
     answeredOverTls(toTheClose + script, RawAnswerPeer::TlsEnd::closeNotify), Way::httpsGet, 200, script,
     script.size()},
    {"https answer ended by close_notify, the connection kept open",
     answeredOverTls(toTheClose + script, RawAnswerPeer::TlsEnd::closeNotifyKeptOpen), Way::httpsGet, 200, script,
     script.size()},
    {"https download ended by close_notify, the connection kept open",
     answeredOverTls(toTheClose + script, RawAnswerPeer::TlsEnd::closeNotifyKeptOpen), Way::httpsDownload, 200,
     script, script.size()},
    // (A length that the TLS close cuts short is cut whichever way the connection ends.)
    {"https answer with a length, ended by close_notify before it",
     answeredOverTls("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + script, RawAnswerPeer::TlsEnd::closeNotifyKeptOpen),
     Way::httpsGet, {}, {}, 0, NetXErrorType::unknown, "closed before the answer was whole"},
    // A transfer coding other than chunked would leave the file in that coding.
    {"download in gzip, chunked",
     answered("HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n10\r\n\x1f\x8b\x08"
              "gzipped bytes\r\n0\r\n\r\n"),
     Way::download, {}, {}, 0, NetXErrorType::unknown, "transfer coding is not chunked"},
    {"download in chunked, gzip", answered("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked, gzip\r\n\r\n" + script),
     Way::download, {}, {}, 0, NetXErrorType::unknown, "transfer coding is not chunked"},
    // An error answer's body is kept only for the log line.
    {"download whose error body runs on without end",
     endlessAfter("HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/html\r\n\r\n", pattern), Way::download, {},
     {}, 0, NetXErrorType::incorrect, "status 503", slack, slack},
    // An answer without a body is no file.
    {"204 to a download", answered("HTTP/1.1 204 No Content\r\n\r\n"), Way::download, {}, {}, 0,
     NetXErrorType::incorrect, "no file (status 204)"},
    {"empty 200 to a download", answered("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"), Way::download, {}, {}, 0,
     NetXErrorType::incorrect, "no file (status 200)"},
    // A file past the limit is refused as soon as its length says so.
    {"download announcing more than its limit",
     endlessAfter("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(fileLimit + 1) + "\r\n\r\n", pattern),
     Way::download, {}, {}, 0, NetXErrorType::incorrect, "larger than the limit of 128 MB", slack, slack},
    {"download of the limit exactly",
     {"HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(fileLimit) + "\r\n\r\n", {}, pattern, fileLimit, {},
      false, true},
     Way::download, 200, pattern, fileLimit, NetXErrorType::unknown, "", 0, slack},
};

INSTANTIATE_TEST_SUITE_P(EndsAndFiles, HostileAnswerTest, testing::ValuesIn(endsAndFilesRows), rowName);

// A proxy that opens the tunnel asked for and then passes bytes both ways, as real proxies do.
class TunnelProxy : public QObject {
public:
    TunnelProxy()
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *client = m_server.nextPendingConnection();
            auto *target = new QTcpSocket(client);
            connect(client, &QTcpSocket::readyRead, this, [this, client, target] {
                if (target->state() != QAbstractSocket::UnconnectedState) {
                    target->write(client->readAll());
                    return;
                }
                const QByteArray head = client->readAll();
                requests += head;
                const QList<QByteArray> words = head.split(' ');
                const QList<QByteArray> hostPort = words.value(1).split(':');
                connect(target, &QTcpSocket::connected, client,
                        [client] { client->write("HTTP/1.1 200 Connection established\r\n\r\n"); });
                connect(target, &QTcpSocket::readyRead, client, [client, target] { client->write(target->readAll()); });
                connect(target, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
                target->connectToHost(QString::fromUtf8(hostPort.value(0)), quint16(hostPort.value(1).toUInt()));
            });
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    QByteArray requests;

private:
    QTcpServer m_server;
};

using ProxyTunnelTest = NetFixture;

// The tunnel an https request asks a proxy for is the client's own: through it the server's
// certificate is checked against the address's host, not the proxy's.
TEST_F(ProxyTunnelTest, anHttpsRequestGoesThroughTheProxysTunnel)
{
    DownloadDouble::TrustScope trust;
    DownloadDouble secure;
    ASSERT_TRUE(secure.listen());
    secure.serve(QStringLiteral("/pic.png"), {"picture bytes"});
    TunnelProxy proxy;
    SP::set(QString::fromLatin1(SpKeys::proxyIp), QStringLiteral("127.0.0.1:%1").arg(proxy.port()));

    const NetXResponse<QByteArray> response =
        drive(netx.sendBytes(std::make_shared<GetRequest>(secure.url(QStringLiteral("/pic.png"))), false));

    EXPECT_EQ(response.code, 200);
    EXPECT_EQ(response.data, QByteArray("picture bytes"));
    EXPECT_TRUE(proxy.requests.startsWith("CONNECT 127.0.0.1:" + QByteArray::number(QUrl(secure.url({})).port()) + " HTTP/1.1\r\n"))
        << proxy.requests.toStdString();
    ASSERT_EQ(secure.requestsTo(QStringLiteral("/pic.png")).size(), 1);
}

} // namespace
