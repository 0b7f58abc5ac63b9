// The socket exchange that carries bodies made ahead: what it puts on the wire, and how it reads
// every framing of answer a service may send, against a scripted peer that answers byte for byte.
#include "net_fixture.h"

#include "core/body_room.h"
#include "http_double_server.h"
#include "net/socket_exchange.h"
#include "parts_body.h"
#include "support/reserved_port.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace {

// A peer that reads one request (head and Content-Length body), then writes `answer` as it stands
// and, with `close`, closes the connection.
class ScriptedPeer : public QObject {
public:
    // Listens on a free loopback port picked by the system, so peers never compete for a fixed
    // one; url() reads the port back.
    ScriptedPeer(QByteArray answer, bool close)
        : m_answer(std::move(answer))
        , m_close(close)
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *socket = m_server.nextPendingConnection();
            // A request may come in several pieces, so each arrival runs read() again over all
            // that has come so far.
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        });
    }
    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    // Head and body of the request exactly as they came in. It is not cleared between connections,
    // so one peer serves one request.
    QByteArray received;

private:
    void read(QTcpSocket *socket)
    {
        received += socket->readAll();
        const qsizetype headEnd = received.indexOf("\r\n\r\n");
        const qsizetype lengthAt = received.indexOf("Content-Length: ");
        // Nothing is answered until the head is complete and states a length; a request without
        // one would wait here for good.
        if (headEnd < 0 || lengthAt < 0)
            return;
        // 16 is the length of "Content-Length: ". With that name at 40 and its line break at 57,
        // the value starts at 56 and is 57 - 40 - 16 = 1 character long.
        const qsizetype length = received.mid(lengthAt + 16, received.indexOf("\r\n", lengthAt) - lengthAt - 16).toLongLong();
        // The 4 stands for the blank line after the head. Once answered, later arrivals are still
        // collected but get no second answer.
        if (received.size() < headEnd + 4 + length || m_answered)
            return;
        m_answered = true;
        socket->write(m_answer);
        // disconnectFromHost() first writes out what is still pending, so even an answer of
        // several megabytes leaves whole before the connection closes.
        if (m_close)
            socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QByteArray m_answer;
    bool m_close;
    bool m_answered = false;
};

class SocketExchangeTest : public NetFixture {
protected:
    // Builds the request without sending it, so a test can still change it, as the one about room
    // does. Without a body it carries seven bytes of JSON; connecting, sending and receiving get
    // 5000 ms each, and the reply limit is 1 MiB unless given.
    static SocketExchange::Request postTo(ScriptedPeer &peer, std::shared_ptr<StreamedBody> body = {},
                                          qint64 maxReplyBytes = 1 << 20)
    {
        if (!body)
            body = std::make_shared<PartsBody>("{\"a\":1}", 100);
        SocketExchange::Request request;
        request.url = peer.url(QStringLiteral("/sdapi/v1/txt2img?x=1"));
        request.headers = {{"Content-Type", "application/json; charset=utf-8"}, {"accept", "application/json"}};
        request.body = std::move(body);
        request.connectMs = request.sendMs = request.receiveMs = 5000;
        request.maxReplyBytes = maxReplyBytes;
        return request;
    }
    SocketExchange::Outcome post(ScriptedPeer &peer, std::shared_ptr<StreamedBody> body = {}, qint64 maxReplyBytes = 1 << 20)
    {
        return drive(SocketExchange::send(postTo(peer, std::move(body), maxReplyBytes)));
    }
};

TEST_F(SocketExchangeTest, theRequestGoesOutAsOneHttp11PostWithItsPartsInOrder)
{
    ScriptedPeer peer("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}", true);
    // 10 bytes of opening, 300000 letters and 2 bytes of closing make 300012. 65536 leaves 16 when
    // divided by 26, so a piece of that size put in the wrong place breaks the run of letters.
    QByteArray body = "{\"image\":\"";
    for (int i = 0; i < 300000; ++i)
        body += char('A' + i % 26);
    body += "\"}";
    const SocketExchange::Outcome outcome = post(peer, std::make_shared<PartsBody>(body, 65536));
    EXPECT_EQ(outcome.error, QNetworkReply::NoError) << outcome.errorString.toStdString();
    // The client's name and languages follow the request's own headers; the languages are the
    // system's.
    const qsizetype languagesAt = peer.received.indexOf("\r\nAccept-Language: ") + 19;
    // The 19 added above steps over the line break, the header's name and its colon and space, to
    // the first character of the value.
    const QByteArray languages = peer.received.mid(languagesAt, peer.received.indexOf("\r\n", languagesAt) - languagesAt);
    EXPECT_TRUE(languages.endsWith(",*")) << languages.toStdString();
    // The languages are taken from the request itself; the rest is spelled out, so an extra,
    // missing or reordered header fails the comparison.
    const QByteArray head = "POST /sdapi/v1/txt2img?x=1 HTTP/1.1\r\nHost: " + peer.url({}).authority().toUtf8()
        + "\r\nContent-Type: application/json; charset=utf-8\r\naccept: application/json\r\nUser-Agent: Mozilla/5.0"
          "\r\nAccept-Language: "
        + languages + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
    EXPECT_EQ(peer.received, head + body);
}

// `body` in chunks of `chunkBytes`, framed as an answer.
QByteArray chunkedAnswer(const QByteArray &body, qsizetype chunkBytes)
{
    QByteArray answer = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (qsizetype at = 0; at < body.size(); at += chunkBytes) {
        const QByteArray chunk = body.mid(at, chunkBytes);
        // Chunk sizes are hexadecimal: 1000000 bytes are announced as f4240. The last chunk is
        // shorter when the body does not divide evenly.
        answer += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
    }
    // A chunk of size zero and an empty line end the body; an empty body consists of just these.
    return answer + "0\r\n\r\n";
}

// Small answers, which the socket holds whole, and large ones, which the exchange reads from the
// connection itself as they come: each framing read whole and byte for byte.
TEST_F(SocketExchangeTest, everyFramingOfTheAnswerIsReadWhole)
{
    // 3 MiB, which stays under the 4 MiB limit the loop below passes. In chunks of 1000000 bytes
    // it makes three full ones and a last one of 145728.
    const QByteArray large = HttpDoubleServer::streamSlice(0, 3 << 20);
    const QByteArray largeHead = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(large.size()) + "\r\n\r\n";
    struct Case {
        const char *why;
        QByteArray answer;
        // Where this is false, the exchange has to find the end of the answer from its framing,
        // since no close will tell it.
        bool close;
        // Empty when no status line could be read. An answer that breaks off after its head still
        // reports its status.
        std::optional<int> status;
        QByteArray body;
        QNetworkReply::NetworkError error;
    };
    // In the case with an extension, size 4 covers "ab" and a line break that belongs to the data,
    // and A covers ten digits: 14 bytes in all, without the extension or the trailer. In "cut
    // inside a chunk", size 10 means 16 bytes, of which three come.
    const Case cases[] = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 7\r\n\r\n{\"a\":1}", false, 200,
         "{\"a\":1}", QNetworkReply::NoError},
        {"length, peer keeps the connection", "HTTP/1.1 422 Unprocessable Entity\r\ncontent-length: 3\r\n\r\nbad", false,
         422, "bad", QNetworkReply::NoError},
        {"chunked with an extension and trailers",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4;x=y\r\nab\r\n\r\nA\r\n0123456789\r\n0\r\nX-T: 1\r\n\r\n", false,
         200, "ab\r\n0123456789", QNetworkReply::NoError},
        {"until the connection closes", "HTTP/1.1 500 Internal Server Error\r\n\r\nboom", true, 500, "boom",
         QNetworkReply::NoError},
        {"no content, peer keeps the connection", "HTTP/1.1 204 No Content\r\n\r\n", false, 204, "",
         QNetworkReply::NoError},
        {"an interim answer first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", false,
         200, "ok", QNetworkReply::NoError},
        {"cut short of its length", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nshort", true, 200, "",
         QNetworkReply::RemoteHostClosedError},
        {"cut inside a chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nabc", true, 200, "",
         QNetworkReply::RemoteHostClosedError},
        {"closed without an answer", "", true, std::nullopt, "", QNetworkReply::RemoteHostClosedError},
        {"not HTTP", "SSH-2.0-OpenSSH\r\n\r\n", true, std::nullopt, "", QNetworkReply::ProtocolFailure},
        {"a malformed chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nab\r\n", true, 200, "",
         QNetworkReply::ProtocolFailure},
        {"a large length, peer keeps the connection", largeHead + large, false, 200, large, QNetworkReply::NoError},
        {"a large length, then more than the answer", largeHead + large + "HTTP/1.1 200 OK\r\n", false, 200, large,
         QNetworkReply::NoError},
        {"large, until the connection closes", "HTTP/1.1 200 OK\r\n\r\n" + large, true, 200, large,
         QNetworkReply::NoError},
        {"large chunks", chunkedAnswer(large, 1000000), false, 200, large, QNetworkReply::NoError},
        {"large, cut short of its length", largeHead + large.chopped(1), true, 200, "",
         QNetworkReply::RemoteHostClosedError},
    };
    for (const Case &c : cases) {
        ScriptedPeer peer(c.answer, c.close);
        const SocketExchange::Outcome outcome = post(peer, {}, 4 << 20);
        EXPECT_EQ(outcome.status, c.status) << c.why;
        EXPECT_EQ(outcome.error, c.error) << c.why << ": " << outcome.errorString.toStdString();
        // Broken answers are judged by status and error; their body is not looked at.
        if (c.error == QNetworkReply::NoError) {
            // Compared as a plain truth value so that a mismatch prints the size and not megabytes
            // of content.
            EXPECT_TRUE(outcome.body == c.body) << c.why << ": " << outcome.body.size() << " bytes";
        }
    }
}

TEST_F(SocketExchangeTest, anAnswerOverTheLimitIsRefusedWhetherDeclaredOrSent)
{
    // 101 bytes against a limit of 100: one too many. In the chunked forms the size line reads 65,
    // which is 101 in hexadecimal.
    const QByteArray declared = "HTTP/1.1 200 OK\r\nContent-Length: 101\r\n\r\n" + QByteArray(101, 'x');
    const QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n65\r\n" + QByteArray(101, 'x')
        + "\r\n0\r\n\r\n";
    const QByteArray unframed = "HTTP/1.1 200 OK\r\n\r\n" + QByteArray(101, 'x');
    // Refused once its size line is read: the chunk is neither waited for nor held.
    const QByteArray chunkAnnounced = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n65\r\nxxxxxxxxxx";
    // Past a limit of 2 MB one byte at its end, or a few megabytes on: read from the connection
    // as they come, up to the limit, and refused there.
    const QByteArray large = HttpDoubleServer::streamSlice(0, 2 << 20);
    // With the 2 MiB limit, the chunked case has six full chunks, 1800000 bytes, that stay below
    // it; the seventh, of 297153, goes one byte over.
    const struct {
        QByteArray answer;
        qint64 limit;
    } cases[] = {
        {declared, 100},
        {chunked, 100},
        {unframed, 100},
        {chunkAnnounced, 100},
        {"HTTP/1.1 200 OK\r\n\r\n" + large + "x", large.size()},
        {"HTTP/1.1 200 OK\r\n\r\n" + large.repeated(3), large.size()},
        {chunkedAnswer(large + "x", 300000), large.size()},
    };
    for (const auto &[answer, limit] : cases) {
        // For the announced chunk the peer keeps the connection open, so the end of the exchange
        // must come from the size line and not from a close.
        ScriptedPeer peer(answer, answer != chunkAnnounced);
        const SocketExchange::Outcome outcome = post(peer, std::make_shared<PartsBody>("{}", 2), limit);
        // The flag tells this refusal apart from other cancelled exchanges, and no part of the
        // answer is handed out.
        EXPECT_TRUE(outcome.tooLarge) << answer.left(60).toStdString();
        EXPECT_TRUE(outcome.body.isEmpty());
        EXPECT_EQ(outcome.error, QNetworkReply::OperationCanceledError);
    }
}

TEST_F(SocketExchangeTest, aPeerThatIsNotThereIsARefusedConnection)
{
    // Held until the test ends, so no server can take the port while the connection is tried.
    const ReservedPort closed;
    const int port = closed.port();
    SocketExchange::Request request;
    request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port));
    request.body = std::make_shared<PartsBody>("{}", 2);
    request.maxReplyBytes = 100;
    const SocketExchange::Outcome outcome = drive(SocketExchange::send(std::move(request)));
    EXPECT_EQ(outcome.error, QNetworkReply::ConnectionRefusedError);
    EXPECT_FALSE(outcome.status);
}

} // namespace

namespace {

TEST_F(SocketExchangeTest, aBodyWhosePartsFallShortOfItsSizeEndsTheExchange)
{
    // The peer answers only when the announced length has come in. Two bytes are given for a body
    // that states five, so no status can arrive and the exchange has to end by itself.
    ScriptedPeer peer("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}", true);
    const SocketExchange::Outcome outcome = post(peer, std::make_shared<PartsBody>("{}", 1, 5));
    EXPECT_EQ(outcome.error, QNetworkReply::UnknownNetworkError);
    EXPECT_FALSE(outcome.status);
}

// A body with a room of its own takes no more of it than granted: the exchange asks for more and
// waits as long as it takes, which is no pause of the server's, then reads the rest once the room
// grows. A connection the server closed meanwhile still yields what the socket holds.
TEST_F(SocketExchangeTest, aBodyTakesNoMoreThanItsRoom_andTheRestOnceTheRoomGrows)
{
    // 65536 bytes, less than either body (307200 and 102400), so each case has to stop and ask.
    constexpr qint64 room = 64 << 10;
    const QByteArray large = HttpDoubleServer::streamSlice(0, 300 << 10);
    const QByteArray small = HttpDoubleServer::streamSlice(0, 100 << 10);
    const QByteArray chunked = chunkedAnswer(large, 16 << 10);
    const struct {
        const char *why;
        QByteArray answer;
        QByteArray body;
        // What the room must have been asked for when the exchange stops: the full 307200 if the
        // length is known, otherwise one byte more than it has, 65537.
        qint64 asked;
    } cases[] = {
        // Asked for whole as soon as its head is read.
        {"declared length", "HTTP/1.1 200 OK\r\nContent-Length: 307200\r\n\r\n" + large, large, large.size()},
        {"chunked", chunked, large, room + 1},
        {"until the connection closes", "HTTP/1.1 200 OK\r\n\r\n" + large, large, room + 1},
        {"until the connection closes, most of it in the socket", "HTTP/1.1 200 OK\r\n\r\n" + small, small, room + 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        ScriptedPeer peer(c.answer, true);
        SocketExchange::Request request = postTo(peer);
        request.room = std::make_shared<BodyRoom>(room);
        // The request is moved into the exchange below; this second pointer lets the test watch
        // the room and enlarge it.
        const std::shared_ptr<BodyRoom> bodyRoom = request.room;
        std::optional<SocketExchange::Outcome> outcome;
        // The captures live in the lambda object and not in the coroutine, so `waiter` has to stay
        // alive until the exchange is over, as does the task in `running`.
        auto waiter = [&]() -> QCoro::Task<> { outcome = co_await SocketExchange::send(std::move(request)); };
        auto running = waiter();
        // Stops on an early outcome too, so that an exchange that never asks fails at the checks
        // below rather than keeping the test waiting.
        driveUntil([&] { return bodyRoom->asked() > 0 || outcome; }, 0);
        EXPECT_EQ(bodyRoom->asked(), c.asked);
        // Three times the receive limit, 15000 ms, must pass without ending the exchange. The
        // limit comes from a new request because the first one has been moved away.
        EXPECT_TRUE(pumpFor(3 * qint64(postTo(peer).receiveMs)));
        ASSERT_FALSE(outcome) << "the wait for room ended the exchange: " << outcome->errorString.toStdString();

        // 1 MiB is more than the largest body here, so no second wait for room is needed.
        bodyRoom->grant(1 << 20);
        driveUntil([&] { return outcome.has_value(); }, 0);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->error, QNetworkReply::NoError) << outcome->errorString.toStdString();
        EXPECT_TRUE(outcome->body == c.body);
    }
}

} // namespace
