/*
 * Drives the HTTP client end to end against servers run by the tests themselves, and checks both
 * what arrives at the server and what comes back to the caller. Requests go out at two levels:
 * KivoClient throws a NetXException or hands it back, while NetX turns the same failure into a
 * code and, if asked, a toast. The fixture's server, log capture, toaster and virtual clock are
 * shared by the steps of a test, so many steps clear what an earlier one recorded. Time limits are
 * reached by moving the virtual clock, and a test that moves it by hand first waits for the server
 * or a timer to show how far the request has come.
 */
#include "net_fixture.h"

#include "download_double.h"
#include "core/redactor.h"
#include "core/sp.h"
#include "core/sp_keys.h"
#include "net/cancel_token.h"
#include "net/download_request.h"
#include "net/get_request.h"
#include "net/kivo_client.h"
#include "net/netx.h"
#include "net/netx_exception.h"
#include "net/post_request.h"
#include "support/reserved_port.h"
#include "parts_body.h"
#include "raw_answer_peer.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QThread>

namespace {

// The double on a thread of its own: it keeps sending while the client's thread is busy, as a real
// server does.
class DoubleThread : public QThread {
public:
    // Blocks until run() has opened the port and published the server, so url() and server() can
    // be used as soon as the object exists. Without the wait, m_port could still be 0 and m_server
    // null.
    explicit DoubleThread(HttpDoubleServer::Answer answer)
        : m_answer(std::move(answer))
    {
        start();
        m_ready.acquire();
    }
    // Ends the event loop and joins the thread before the members go away: the fallback in run()
    // reads m_answer through this object for as long as the server answers.
    ~DoubleThread() override
    {
        quit();
        wait();
    }
    const HttpDoubleServer &server() const { return *m_server; }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/file.bin").arg(m_port); }

protected:
    // The server is created here and not in the constructor, so that it belongs to this thread and
    // its events are handled by the exec() below. It lives on this stack and is gone once exec()
    // returns.
    void run() override
    {
        HttpDoubleServer server;
        server.setFallback([this](const RecordedRequest &) { return m_answer; });
        server.listen();
        m_server = &server;
        m_port = server.port();
        // Comes after both fields are written: the release pairs with the acquire in the
        // constructor, which makes the pointer and the port visible to the creating thread.
        m_ready.release();
        exec();
    }

private:
    HttpDoubleServer::Answer m_answer;
    QSemaphore m_ready;
    // Borrowed from the stack of run(), so it must not be used after the destructor has stopped
    // the thread.
    const HttpDoubleServer *m_server = nullptr;
    quint16 m_port = 0;
};

// Adds the two helpers that many tests share: one builds a small form POST, the other runs a
// request through a bare KivoClient to see the exception that NetX would turn into a code.
class HttpClientTest : public NetFixture {
protected:
    // A POST to an endpoint of the double with the given parameters.
    std::shared_ptr<PostRequest> post(const QString &path = QStringLiteral("api/user/bindCode"))
    {
        // The path is relative here and ends up below the server's /pixvane/ prefix, as the log
        // test shows. Tests that hold a whole URL pass two more true arguments instead.
        auto request = std::make_shared<PostRequest>(path, QString::fromLatin1(PostRequest::formContentType), false);
        request->addParam(QStringLiteral("code"), "WELCOME");
        return request;
    }

    // The failure the client throws for `request`, moving the virtual clock while it waits.
    std::optional<NetXException> failure(std::shared_ptr<NetXAbsRequest> request, int stepMs = 0)
    {
        // The captured request lives in the lambda object and not in the coroutine's frame, so the
        // lambda must outlive the coroutine. It has a name for that reason; calling a temporary
        // lambda and driving its task later would leave the capture dangling.
        auto attempt = [request]() -> QCoro::Task<std::optional<NetXException>> {
            KivoClient client;
            try {
                co_await client.sendText(request);
            } catch (const NetXException &e) {
                co_return e;
            }
            co_return std::nullopt;
        };
        return drive(attempt(), stepMs);
    }
};

TEST_F(HttpClientTest, getSendsOnlyWhatItsUrlHolds)
{
    auto request = std::make_shared<GetRequest>(cdn->url(QStringLiteral("a.txt?v=3")));
    // A GET does not turn its parameters into a query or a body: the target seen below still ends
    // in ?v=3 and the body is empty.
    request->addParam(QStringLiteral("token"), "never-sent");
    cdn->addFile(QStringLiteral("a.txt"), "hello");

    const NetXResponse<QString> response = drive(netx.sendText(request));

    EXPECT_EQ(response.code, 200);
    EXPECT_EQ(response.data, QStringLiteral("hello"));
    ASSERT_EQ(server.requests().size(), 1);
    const RecordedRequest &seen = server.requests().first();
    EXPECT_EQ(seen.method, "GET");
    EXPECT_EQ(seen.target, "/cdn/a.txt?v=3");
    EXPECT_TRUE(seen.body.isEmpty());
}

// Every request names its client and the languages it reads, as the program's requests did through
// Qt's network manager: some CDNs refuse a request without them. A request's own header goes in
// their place, once.
TEST_F(HttpClientTest, everyRequestNamesItsClient)
{
    cdn->addFile(QStringLiteral("a.bin"), "file");
    // Three entry points are tried in turn, bytes, text and download, because each has to put the
    // same default headers on its request.
    drive(netx.sendBytes(std::make_shared<GetRequest>(cdn->url(QStringLiteral("a.bin")))));
    drive(netx.sendText(post()));
    drive(netx.download(std::make_shared<DownloadRequest>(cdn->url(QStringLiteral("a.bin")),
                                                          TestSupport::dataDir() + QStringLiteral("/dl/a.bin"))));
    ASSERT_EQ(server.requests().size(), 3);
    for (const RecordedRequest &seen : server.requests()) {
        SCOPED_TRACE(seen.target.toStdString());
        EXPECT_EQ(seen.header("user-agent"), "Mozilla/5.0");
        // The system's language, then any.
        EXPECT_TRUE(seen.header("accept-language").endsWith(",*")) << seen.header("accept-language").toStdString();
    }

    // This peer keeps the request head as raw text, so a header sent twice can be counted. The
    // head is lowered before counting, which catches a default sent in another spelling next to
    // the request's own.
    RawAnswerPeer peer({"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", {}, {}, 0, {}, false, true});
    ASSERT_TRUE(peer.listen());
    auto withOwnAgent = std::make_shared<GetRequest>(peer.url(QStringLiteral("/a.bin")));
    withOwnAgent->headers["user-agent"] = "Engine/2";
    drive(netx.sendBytes(withOwnAgent));
    EXPECT_EQ(peer.heads().toLower().count("user-agent:"), 1) << peer.heads().toStdString();
    EXPECT_TRUE(peer.heads().contains("user-agent: Engine/2\r\n")) << peer.heads().toStdString();
}

// The same three parameters are sent as a form and as JSON, and the content type alone decides
// which. A charset after application/json still counts as JSON.
TEST_F(HttpClientTest, postBodyFollowsTheContentType)
{
    struct Case {
        const char *contentType;
        bool json;
    };
    const Case cases[] = {
        {"application/x-www-form-urlencoded", false},
        {"application/json", true},
        {"application/json; charset=utf-8", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.contentType);
        // Each round looks at the first recorded request, so those of the round before have to go.
        server.clearRequests();
        auto request = std::make_shared<PostRequest>(QStringLiteral("api/aiTask/taskDel"), QString::fromLatin1(c.contentType), false);
        // The value holds the characters that have a meaning in a form body, the ampersand, equals
        // sign, plus and space. It must come back whole after decoding instead of splitting into a
        // second pair.
        request->addParam(QStringLiteral("b"), "x&y=z +");
        request->addParam(QStringLiteral("a"), 12);
        // Numbers travel as text in both formats, and 1.0 keeps its fraction: it arrives as "1.0",
        // not "1". The keys also keep the order in which they were added, b before a.
        request->addParam(QStringLiteral("r"), 1.0);

        drive(netx.sendText(request));

        ASSERT_EQ(server.requests().size(), 1);
        const RecordedRequest &seen = server.requests().first();
        EXPECT_EQ(seen.header("content-type"), QByteArray(c.contentType));
        if (c.json) {
            EXPECT_EQ(seen.body, R"({"b":"x&y=z +","a":"12","r":"1.0"})");
        } else {
            const RecordedRequest::Pairs expected{{"b", "x&y=z +"}, {"a", "12"}, {"r", "1.0"}};
            EXPECT_EQ(seen.form(), expected);
        }
    }
}

TEST_F(HttpClientTest, requestLoggingFollowsPrintLog)
{
    const QString tag = KivoClient::logTag();
    auto quiet = std::make_shared<GetRequest>(cdn->url(QStringLiteral("quiet.txt")));
    // Turning the log off hides the answer but not the request: the line with the URL is still
    // written, and the first check below relies on it.
    quiet->printLog = false;
    cdn->addFile(QStringLiteral("quiet.txt"), "quiet-answer");
    drive(netx.sendText(quiet));
    EXPECT_TRUE(capturedLog().contains(tag + QStringLiteral("get req url = ") + cdn->url(QStringLiteral("quiet.txt"))));
    EXPECT_FALSE(capturedLog().contains(QStringLiteral("quiet-answer")));

    auto loud = post();
    loud->addParam(QStringLiteral("token"), "tk-secret-value-1");
    loud->addParam(QStringLiteral("password"), "pw-secret-value-2");
    drive(netx.sendText(loud));
    const QString log = capturedLog();
    // Secret parameters keep their names and lose their values, so the line reads token=&password=
    // while the harmless code=WELCOME stays readable.
    EXPECT_TRUE(log.contains(tag + QStringLiteral("post req url = ") + server.baseUrl()
                             + QStringLiteral("/pixvane/api/user/bindCode | params = code=WELCOME&token=&password=")));
    EXPECT_TRUE(log.contains(tag + QStringLiteral("ok url = ")));
    EXPECT_FALSE(log.contains(QStringLiteral("tk-secret-value-1")));
    EXPECT_FALSE(log.contains(QStringLiteral("pw-secret-value-2")));
}

// An engine call with picture-sized texts in its parameters and its answer: the log shows their
// heads and lengths (texts nested in the payload too), and a secret in a kept head stays hidden.
TEST_F(HttpClientTest, largeParametersAndAnswersAreLoggedAsExcerpts)
{
    // 12 characters repeated 100000 times make 1200000 bytes. The text appears twice in the
    // parameters and once in the answer, so three full copies would be logged without the
    // shortening.
    const std::string text = QStringLiteral("lorem ipsum ").repeated(100000).toStdString();
    const QByteArray answer = R"({"token":"tk-answer-secret-1","text":")" + QByteArray::fromStdString(text) + "\"}";
    server.route(QStringLiteral("/sdapi/v1/txt2img"), [&](const RecordedRequest &) {
        return HttpDoubleServer::Answer{200, "application/json", answer};
    });
    auto request = std::make_shared<PostRequest>(server.baseUrl() + QStringLiteral("/sdapi/v1/txt2img"),
                                                 QStringLiteral("application/json"), false, true, true);
    request->params = Json{{"prompt", text}, {"alwayson_scripts", {{"args", {text, 1}}}}, {"steps", 20}};

    const NetXResponse<QString> response = drive(netx.sendText(request));

    ASSERT_EQ(response.code, 200);
    EXPECT_EQ(response.data->toUtf8(), answer);
    ASSERT_EQ(server.requests().size(), 1);
    // Shortening is for the log alone: the server must receive the full parameters, just as the
    // caller above got the full answer.
    EXPECT_EQ(server.requests().first().json(), request->params);
    const QString log = capturedLog();
    // Bounds the whole captured log and not a single line, so a full copy slipping in anywhere
    // would show up here.
    EXPECT_LT(log.size(), 12 * Redactor::excerptLimit);
    const QString textLength = QStringLiteral(" …(%1 bytes in all)").arg(text.size());
    EXPECT_TRUE(log.contains(QStringLiteral("params = prompt=lorem ipsum lorem")));
    // The length mark closes the excerpt of the prompt, and the next parameter follows directly.
    // This shows that each value is cut by itself and that a long first one does not push the
    // later ones out of the log.
    EXPECT_TRUE(log.contains(textLength + QStringLiteral("&alwayson_scripts={\"args\":[\"lorem ipsum")));
    // The nested text is cut inside its own quotes, so the list goes on after it with its second
    // element and the closing brackets, and steps=20 is still logged.
    EXPECT_TRUE(log.contains(textLength + QStringLiteral("\",1]}&steps=20")));
    // The secret sits at the very start of the answer, in the part that the excerpt keeps, so
    // cutting alone would not hide it; it has to be replaced by *** as well.
    EXPECT_TRUE(log.contains(QStringLiteral("resp = {\"token\":\"***\",\"text\":\"lorem ipsum")));
    EXPECT_TRUE(log.contains(QStringLiteral(" …(%1 bytes in all)").arg(answer.size())));
    EXPECT_FALSE(log.contains(QStringLiteral("tk-answer-secret-1")));
}

TEST_F(HttpClientTest, sendingADownloadRequestAnswersNothing)
{
    // A download request belongs to download() and not to sendText(). Passed here it yields a
    // response with neither data nor code, leaves a line in the log and puts nothing on the wire.
    auto request = std::make_shared<DownloadRequest>(cdn->url(QStringLiteral("x")), QDir::tempPath() + "/x");
    const NetXResponse<QString> response = drive(netx.sendText(request));
    EXPECT_FALSE(response.data.has_value());
    EXPECT_FALSE(response.code.has_value());
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(capturedLog().contains(QStringLiteral("so far, in project's kivo client not support this request method.")));
}

TEST_F(HttpClientTest, jsonAnswersAreDecodedOnlyWhenTheyAreJson)
{
    // The +json ending is enough for the body to be decoded. The other answer looks like JSON, but
    // its type is text/plain, so it must come back as one JSON string holding the raw text.
    cdn->setAnswer(QStringLiteral("j"), {200, "application/problem+json", R"({"a":1.0})"});
    cdn->setAnswer(QStringLiteral("t"), {200, "text/plain", R"({"a":1})"});
    const NetXResponse<Json> json = drive(netx.send(std::make_shared<GetRequest>(cdn->url(QStringLiteral("j")))));
    const NetXResponse<Json> text = drive(netx.send(std::make_shared<GetRequest>(cdn->url(QStringLiteral("t")))));
    ASSERT_TRUE(json.data && text.data);
    // The dump still says 1.0, so decoding does not turn a floating-point number into an integer.
    EXPECT_EQ(json.data->dump(), R"({"a":1.0})");
    EXPECT_EQ(*text.data, Json(R"({"a":1})"));

    // An answer that claims to be JSON and is not is a failure code, not a crash.
    cdn->setAnswer(QStringLiteral("g"), {200, "application/json", "{\"a\":"});
    const NetXResponse<Json> garbage = drive(netx.send(std::make_shared<GetRequest>(cdn->url(QStringLiteral("g")))));
    EXPECT_FALSE(garbage.data.has_value());
    EXPECT_EQ(garbage.code, NetXException::unknownCode);
    EXPECT_TRUE(toaster->keys.isEmpty());
    EXPECT_TRUE(allConnectionsClosed());
}

// Every way a request can fail: what the client throws, and what NetX turns it into with and
// without toasts. Each failure also lets go of its connection.
TEST_F(HttpClientTest, failuresBecomeCodesAndToasts)
{
    // Holds a port on which nothing answers for the length of the test, so that connecting to it
    // is refused.
    const ReservedPort closed;
    ASSERT_GT(closed.port(), 0);
    const QString refusedUrl = QStringLiteral("http://127.0.0.1:%1/x").arg(closed.port());
    // The length is not a number, so the client cannot tell where the body ends and must treat the
    // answer as malformed in spite of its 200.
    RawAnswerPeer malformed({"HTTP/1.1 200 OK\r\nContent-Length: 12abc\r\n\r\n", {}, {}, 0, {}, false, true});
    ASSERT_TRUE(malformed.listen());

    struct Case {
        const char *name;
        BackendDouble::Fault fault;
        QString url;             // instead of the backend endpoint
        bool cancel;
        NetXErrorType type;
        // What KivoClient throws, next to what NetX answers for the same failure. The two often
        // differ: a 404 is thrown as 404 but NetX answers 500, and a time-out after a 200 is
        // thrown as 200 but becomes 408.
        int thrownCode;
        int netxCode;
        const char *toast;       // with toasts on; none when null
    };
    const Case cases[] = {
        {"stall before headers", BackendDouble::Fault::stallBeforeHeaders, {}, false, NetXErrorType::timeout, -40000, 408, "net_error_try2"},
        // The status line arrived: the failure carries its status.
        {"stall mid-body", BackendDouble::Fault::stallMidBody, {}, false, NetXErrorType::timeout, 200, 408, "net_error_try2"},
        // A connection lost after a success status is no success: the fixed code stands.
        {"dropped mid-body", BackendDouble::Fault::dropMidBody, {}, false, NetXErrorType::unknown, -10000, -10000, nullptr},
        {"404", BackendDouble::Fault::status404, {}, false, NetXErrorType::incorrect, 404, 500, "net_error_try4"},
        {"500", BackendDouble::Fault::status500, {}, false, NetXErrorType::incorrect, 500, 500, "net_error_try4"},
        {"refused", BackendDouble::Fault::none, refusedUrl, false, NetXErrorType::unknown, -10000, -10000, nullptr},
        // Not an answer with an error status but no answer at all: a failure of its own, no toast.
        {"malformed", BackendDouble::Fault::none, malformed.url(QStringLiteral("/x")), false, NetXErrorType::unknown,
         -10000, -10000, nullptr},
        {"cancelled", BackendDouble::Fault::stallBeforeHeaders, {}, true, NetXErrorType::interrupt, -99999, -999, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backend->setFault({}, c.fault);
        // Every send needs a new request, because a cancelled token stays cancelled: reusing it
        // would stop the next attempt before it reached the server, and a different path would be
        // tested.
        const auto make = [&] {
            auto request = c.url.isEmpty() ? post() : std::make_shared<PostRequest>(c.url, QString::fromLatin1(PostRequest::formContentType), false, true, true);
            if (c.cancel) {
                request->cancelToken = std::make_shared<CancelToken>();
                // Cancelling when the server reports the request puts the cancel between sending
                // and answering, since the fault holds the headers back. The handler takes a plain
                // pointer, and the token is also the context object, so the connection neither
                // keeps the token alive nor outlasts it.
                QObject::connect(&server, &HttpDoubleServer::requestReceived, request->cancelToken.get(),
                                 [token = request->cancelToken.get()] { token->cancel(); });
            }
            return request;
        };

        // Time-outs need the virtual clock to move, here by 100 ms a step. The other failures come
        // about by themselves, and a standing clock keeps a time limit from getting in first.
        const int stepMs = c.type == NetXErrorType::timeout ? 100 : 0;
        const std::optional<NetXException> thrown = failure(make(), stepMs);
        ASSERT_TRUE(thrown.has_value());
        EXPECT_EQ(thrown->errorType(), c.type);
        EXPECT_EQ(thrown->code(), c.thrownCode);
        EXPECT_TRUE(allConnectionsClosed());

        // The calls that hand the failure back give the one the others throw.
        auto tryOne = [&make]() -> QCoro::Task<KivoClient::Sent<QString>> {
            KivoClient client;
            auto request = make();
            co_return co_await client.trySendText(request);
        };
        const KivoClient::Sent<QString> sent = drive(tryOne(), stepMs);
        EXPECT_FALSE(sent.response.data.has_value());
        ASSERT_TRUE(sent.failure.has_value());
        EXPECT_EQ(sent.failure->errorType(), c.type);
        EXPECT_EQ(sent.failure->code(), c.thrownCode);
        // Type, code and message are all compared with the thrown failure, so the two ways of
        // calling cannot drift apart unnoticed.
        EXPECT_EQ(sent.failure->msg(), thrown->msg());
        EXPECT_TRUE(allConnectionsClosed());

        // The code must be the same with and without toasts. A toast is expected when tips are on
        // and the row names one, and then exactly one, so the list is cleared before each call.
        for (const bool tip : {true, false}) {
            toaster->keys.clear();
            const NetXResponse<QString> response = drive(netx.sendText(make(), tip), stepMs);
            EXPECT_FALSE(response.data.has_value());
            EXPECT_EQ(response.code, c.netxCode);
            EXPECT_EQ(toaster->keys, tip && c.toast ? QStringList{QString::fromLatin1(c.toast)} : QStringList{});
            EXPECT_TRUE(allConnectionsClosed());
        }
    }
}

TEST_F(HttpClientTest, aLateAnswerIsAReceiveTimeOut)
{
    server.route(QStringLiteral("/slow"), [](const RecordedRequest &) {
        return HttpDoubleServer::Answer{200, "text/plain", "late", HttpDoubleServer::Stall::none, 3000};
    });
    auto request = std::make_shared<GetRequest>(server.baseUrl() + QStringLiteral("/slow"));
    // The three limits are equal, so the moment of the failure alone does not say which one fired.
    // The message checked at the end does.
    request->connectTimeout = request->sendTimeout = request->receiveTimeout = 2000;

    std::optional<NetXException> thrown;
    auto attempt = [&]() -> QCoro::Task<> {
        try {
            // The temporary client lives until the whole awaited expression is finished, so it is
            // still there when the answer or the time-out arrives.
            co_await KivoClient().sendText(request);
        } catch (const NetXException &e) {
            thrown = e;
        }
    };
    // A QCoro task starts running when it is called, so the request is already under way, with its
    // connect limit counting, before the clock is moved.
    auto running = attempt();
    // The connect limit falls due at 2000; once the client saw its request sent (on its network
    // thread's word, however late) the receive limit falls due 2000 after 500.
    clock.advance(500);
    const qint64 sent = clock.nowMs();
    // The limit is set from another thread's report, so the clock may not move until the timer
    // exists; otherwise the receive limit would start later and the sums below would be off.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return clock.hasTimerDueAt(sent + 2000); }, 30000));
    // Brings the clock to 2499 after the start, past 2000 where the connect limit would have
    // struck and one short of the receive limit at 2500. No failure may be seen yet; the single
    // millisecond that follows brings it.
    clock.advance(1999);
    TestSupport::drainEvents();
    EXPECT_FALSE(thrown.has_value());
    clock.advance(1);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return thrown.has_value(); }));
    EXPECT_EQ(thrown->errorType(), NetXErrorType::timeout);
    EXPECT_EQ(thrown->msg(), QStringLiteral("receive time-out"));
    EXPECT_TRUE(allConnectionsClosed());
}

// A peer that drips its answer a byte at a time never lets a pause run out: each kind of request
// still ends at its overall limit, as a time-out. Every other limit is set beyond it, so the
// verdict cannot depend on how fast this machine moves the bytes.
TEST_F(HttpClientTest, aDrippingAnswerEndsAtTheRequestsOverallLimit)
{
    struct Case {
        const char *name;
        std::function<std::shared_ptr<NetXAbsRequest>(const QString &url)> make;
        int expectedOverallMs;
    };
    const QString folder = TestSupport::dataDir() + QStringLiteral("/drip");
    // Each row names the limit it expects, so a changed default fails at the assertion before any
    // drip is sent. The middle row raises its own limit to 1800000 ms, which is half an hour.
    const Case cases[] = {
        {"an API call", [](const QString &url) { return std::make_shared<GetRequest>(url); },
         NetXAbsRequest::apiOverallTimeoutMs},
        {"a body made while it is sent, with a limit of its own",
         [](const QString &url) {
             auto request = std::make_shared<PostRequest>(url, QStringLiteral("application/json"), false, true, true);
             request->body = std::make_shared<PartsBody>(R"({"prompt":"a cat"})");
             request->overallTimeout = 1800000;
             return request;
         },
         1800000},
        {"a download", [&](const QString &url) { return std::make_shared<DownloadRequest>(url, folder + "/file.bin"); },
         DownloadRequest::overallTimeoutMs},
    };
    server.route(QStringLiteral("/drip"), [](const RecordedRequest &) {
        // A held answer gives out its bytes when feedHeld() is called. With 100000 bytes promised
        // and fewer than twenty fed, the answer cannot complete before the limit.
        return HttpDoubleServer::Answer{200, "application/octet-stream", QByteArray(100000, 'd'), HttpDoubleServer::Stall::held};
    });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<NetXAbsRequest> request = c.make(server.baseUrl() + QStringLiteral("/drip"));
        ASSERT_EQ(request->overallTimeout, c.expectedOverallMs);
        request->connectTimeout = request->sendTimeout = request->receiveTimeout = 2 * request->overallTimeout;
        std::optional<KivoClient::Sent<QString>> sent;
        auto attempt = [&]() -> QCoro::Task<> {
            KivoClient client;
            // Downloads have a call of their own, since sendText() does not carry them out. Both
            // calls hand the failure back in the same type, so one variable serves all rows.
            if (auto download = std::dynamic_pointer_cast<DownloadRequest>(request))
                sent = co_await client.tryDownload(download);
            else
                sent = co_await client.trySendText(request);
        };
        auto running = attempt();
        // The clock stands still until the server holds the answer, so the overall limit is not
        // used up while the request is still on its way.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return server.heldAnswers() == 1; }));

        constexpr int drips = 20;
        // Starts at 1 and so makes 19 steps of a twentieth of the limit each, with one byte before
        // each step. The last twentieth is left for the exact approach below.
        for (int i = 1; i < drips; ++i) {
            server.feedHeld(1);
            TestSupport::drainEvents();
            clock.advance(request->overallTimeout / drips);
        }
        // Takes up what is left, including any remainder of the division, less one millisecond.
        // For 1800000 the loop made 19 steps of 90000, which is 1710000; this adds 89999 to reach
        // 1799999, and the next millisecond ends the request.
        clock.advance(request->overallTimeout - (request->overallTimeout / drips) * (drips - 1) - 1);
        TestSupport::drainEvents();
        EXPECT_FALSE(sent.has_value());
        clock.advance(1);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return sent.has_value(); }, 30000));
        ASSERT_TRUE(sent->failure.has_value());
        EXPECT_EQ(sent->failure->errorType(), NetXErrorType::timeout);
        EXPECT_EQ(sent->failure->msg(), QStringLiteral("overall time-out"));
        EXPECT_TRUE(allConnectionsClosed());
        EXPECT_FALSE(QFile::exists(folder + "/file.bin"));
    }
}

TEST_F(HttpClientTest, aCancelledTokenStopsARequestBeforeItIsSent)
{
    auto request = post();
    request->cancelToken = std::make_shared<CancelToken>();
    // Cancelled before the call, so there is no request to break off: the caller gets the
    // cancelled code and the server has seen nothing.
    request->cancelToken->cancel();
    const NetXResponse<QString> response = drive(netx.sendText(request));
    EXPECT_EQ(response.code, NetX::cancelledCode);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(HttpClientTest, downloadsLandWholeOrNotAtAll)
{
    const QString dir = TestSupport::dataDir() + QStringLiteral("/dl");
    const QString path = dir + QStringLiteral("/pic.png");
    const QByteArray picture(300000, 'p');
    cdn->addFile(QStringLiteral("pic.png"), picture);
    QList<QPair<qint64, qint64>> progress;

    const auto ok = drive(netx.download(std::make_shared<DownloadRequest>(cdn->url(QStringLiteral("pic.png")), path),
                                          [&](qint64 received, qint64 total) { progress.append({received, total}); }));
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(ok->code, 200);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), picture);
    // Closed so that the later open() starts again from the beginning and reads what is on the
    // disk after the failed downloads.
    file.close();
    ASSERT_FALSE(progress.isEmpty());
    // The last report must be the full size out of the full size, 300000 of 300000, so a progress
    // display ends at its maximum.
    EXPECT_EQ(progress.last(), qMakePair(qint64(picture.size()), qint64(picture.size())));

    // Failed downloads over an existing file leave it as it was and leave nothing beside it.
    cdn->setAnswer(QStringLiteral("pic.png"), {404, "text/plain", "gone"});
    EXPECT_FALSE(drive(netx.download(std::make_shared<DownloadRequest>(cdn->url(QStringLiteral("pic.png")), path))));
    // Fails in another way than the 404: the status is a success and part of the body arrives
    // before the stall, so a client writing straight to the target would already have damaged the
    // picture. The clock is moved to reach the time-out.
    cdn->setAnswer(QStringLiteral("pic.png"), {200, "application/octet-stream", QByteArray(1000, 'q'), HttpDoubleServer::Stall::midBody});
    EXPECT_FALSE(drive(netx.download(std::make_shared<DownloadRequest>(cdn->url(QStringLiteral("pic.png")), path)), 100));
    EXPECT_TRUE(allConnectionsClosed());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), picture);
    // Lists the whole folder and not just the target, which would reveal a partial file left under
    // another name.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{QStringLiteral("pic.png")});
}

// A download larger than memory should hold, from a peer faster than the disk: each chunk goes to the
// file as it arrives and the client takes in no more than it writes, so the peer waits for it.
TEST_F(HttpClientTest, aLargeDownloadIsWrittenAsItArrives)
{
    constexpr qint64 length = qint64(256) << 20;
    constexpr qint64 pauseEvery = qint64(32) << 20;
    HttpDoubleServer::Answer answer{200, "application/octet-stream", {}};
    // The body stays empty and the server makes up the bytes as it sends, so the 256 MB are not
    // held in memory on its side. The same bytes can be computed again by streamSlice() for the
    // comparison.
    answer.streamLength = length;
    // Needs its own thread because the progress callback sleeps on the test's thread. A server
    // living there would pause along with the client and could not run ahead.
    const DoubleThread peer(answer);
    const QString path = TestSupport::dataDir() + QStringLiteral("/dl/large.bin");
    qint64 mostAhead = 0;
    qint64 nextPause = pauseEvery;
    const auto progress = [&](qint64 received, qint64) {
        // Sampled at every report, the first one after a pause included, where a client that kept
        // reading without writing would show the largest gap.
        mostAhead = std::max(mostAhead, peer.server().streamedBytes() - received);
        // A slow disk: now and then the client's thread is held up while the peer keeps sending.
        if (received >= nextPause) {
            QThread::msleep(200);
            // Moves the mark on by 32 MB, so the client is held up about eight times over the 256
            // MB, for 200 ms each.
            nextPause += pauseEvery;
        }
    };

    const auto result = drive(netx.download(std::make_shared<DownloadRequest>(peer.url(), path), progress));

    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->code, 200);
    // The peer runs ahead only by what the sockets and the client's read buffer hold, not by what
    // it sent while the client was held up.
    EXPECT_LT(mostAhead, qint64(64) << 20);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_EQ(file.size(), length);
    // Compares in slices of 8 MB, 32 of them, so that neither the file nor the expected bytes are
    // in memory as a whole. A mismatch prints the offset of its slice.
    for (qint64 at = 0; at < length; at += qint64(8) << 20)
        ASSERT_EQ(file.read(qint64(8) << 20), HttpDoubleServer::streamSlice(at, qMin(qint64(8) << 20, length - at))) << at;
    file.remove();
}

// Answers larger than the reply limit fail as bad answers, whether they say so in their headers or
// just keep coming, in any framing and whichever way the request went, and the connection is let
// go at once.
TEST_F(HttpClientTest, anAnswerOverTheLimitFailsAsABadAnswer)
{
    qputenv("PIXVANE_MAX_REPLY_MB", "4");
    // Clears the variable on every way out, including the early return of a failed assertion, so
    // the 4 MB limit does not reach the tests that follow.
    const auto restore = qScopeGuard([] { qunsetenv("PIXVANE_MAX_REPLY_MB"); });
    struct Case {
        const char *name;
        qint64 length;
        qint64 chunk;
        bool fails;
    };
    // The limit of 4 MB is 4194304 bytes: exactly that many are accepted and 4194305 are refused.
    // A chunk size of 0 means no chunked framing, and a single chunk of 1 TB announces far more
    // than the limit before its data has come.
    const Case cases[] = {
        {"endless, no length", HttpDoubleServer::endlessStream, 0, true},
        {"endless, in chunks of 64 KB", HttpDoubleServer::endlessStream, 64 << 10, true},
        {"endless, in one chunk", HttpDoubleServer::endlessStream, qint64(1) << 40, true},
        {"2 GB, declared", qint64(2) << 30, 0, true},
        {"one byte over", (qint64(4) << 20) + 1, 0, true},
        {"one byte over, chunked", (qint64(4) << 20) + 1, 64 << 10, true},
        {"at the limit", qint64(4) << 20, 0, false},
    };
    struct Way {
        const char *name;
        std::function<std::shared_ptr<BaseRequest>(const QString &url)> make;
    };
    const Way ways[] = {
        {"a GET", [](const QString &url) { return std::make_shared<GetRequest>(url); }},
        {"a form POST",
         [](const QString &url) {
             auto request = std::make_shared<PostRequest>(url, QString::fromLatin1(PostRequest::formContentType), false, true, true);
             request->addParam(QStringLiteral("task_id"), "task-1");
             return request;
         }},
        {"a POST whose body is made while it is sent",
         [](const QString &url) {
             auto request = std::make_shared<PostRequest>(url, QStringLiteral("application/json"), false, true, true);
             request->body = std::make_shared<PartsBody>(R"({"prompt":"a cat"})");
             return request;
         }},
    };
    for (const Way &way : ways) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(way.name) + ", " + c.name);
            // A new peer for each combination, so that the counts of connections and streamed
            // bytes below belong to this case alone.
            HttpDoubleServer peer;
            ASSERT_TRUE(peer.listen());
            peer.setFallback([&](const RecordedRequest &) {
                HttpDoubleServer::Answer answer{200, "application/json", {}};
                answer.streamLength = c.length;
                answer.streamChunk = c.chunk;
                return answer;
            });
            const QString url = peer.baseUrl() + QStringLiteral("/sdapi/v1/txt2img");

            if (!c.fails) {
                const NetXResponse<QString> response = drive(netx.sendText(way.make(url)));
                EXPECT_EQ(response.code, 200);
                EXPECT_EQ(response.data, QString::fromUtf8(HttpDoubleServer::streamSlice(0, c.length)));
                continue;
            }
            const std::optional<NetXException> thrown = failure(way.make(url));
            ASSERT_TRUE(thrown.has_value());
            EXPECT_EQ(thrown->errorType(), NetXErrorType::incorrect);
            // The code is the status that did arrive, 200, while the type marks the answer as a
            // bad one. Code that looks at the number alone would take this failure for a success.
            EXPECT_EQ(thrown->code(), 200);
            EXPECT_EQ(thrown->msg(), QStringLiteral("the answer is larger than the limit of 4 MB"));
            EXPECT_TRUE(TestSupport::waitUntil([&] { return peer.openConnections() == 0; }));
            // For the endless answers this shows that the client stopped reading: the peer got rid
            // of no more than what was on its way when the connection closed.
            EXPECT_LT(peer.streamedBytes(), qint64(64) << 20);

            toaster->keys.clear();
            const NetXResponse<QString> response = drive(netx.sendText(way.make(url)));
            EXPECT_FALSE(response.data.has_value());
            EXPECT_EQ(response.code, NetX::serverErrorCode);
            EXPECT_EQ(toaster->keys, QStringList{QString::fromLatin1(NetX::serverErrorToast)});
        }
    }
}

// API requests follow redirections as browsers do: a GET goes on to the new address, a POST
// fetches it after a 303 (or a 301 or 302) and sends its body again after a 307; a loop ends, and
// a body made while it was sent is not asked for twice.
TEST_F(HttpClientTest, redirectionsAreFollowedAsBrowsersDo)
{
    HttpDoubleServer peer;
    ASSERT_TRUE(peer.listen());
    const auto redirect = [&peer](const QString &from, int status, const QByteArray &to) {
        // The status and the address are copied into the handler, because it runs long after this
        // helper has returned and its arguments are gone.
        peer.route(from, [status, to](const RecordedRequest &) {
            HttpDoubleServer::Answer answer{status, "text/plain", {}};
            answer.headers.append({"Location", to});
            return answer;
        });
    };
    redirect(QStringLiteral("/found"), 302, "/target");
    redirect(QStringLiteral("/see-other"), 303, "/target?from=303");
    // Has no leading slash on purpose: a relative address is resolved against the one that was
    // asked for, so from /temporary it leads to /target.
    redirect(QStringLiteral("/temporary"), 307, "target");
    redirect(QStringLiteral("/loop"), 302, "/loop");
    peer.route(QStringLiteral("/target"), [](const RecordedRequest &request) {
        // Echoes the method and the body, which tells a repeated POST from one that became a GET.
        // The answer to a GET is "GET " with the space and nothing after it.
        return HttpDoubleServer::Answer{200, "text/plain", request.method + ' ' + request.body};
    });
    const auto get = [](const QString &url) -> std::shared_ptr<BaseRequest> { return std::make_shared<GetRequest>(url); };
    const auto formPost = [](const QString &url) -> std::shared_ptr<BaseRequest> {
        auto request = std::make_shared<PostRequest>(url, QString::fromLatin1(PostRequest::formContentType), false, true, true);
        request->addParam(QStringLiteral("task_id"), "task-1");
        return request;
    };
    const auto streamedPost = [](const QString &url) -> std::shared_ptr<BaseRequest> {
        auto request = std::make_shared<PostRequest>(url, QStringLiteral("application/json"), false, true, true);
        request->body = std::make_shared<PartsBody>(R"({"prompt":"a cat"})");
        return request;
    };
    struct Case {
        const char *name;
        std::function<std::shared_ptr<BaseRequest>(const QString &)> make;
        QString path;
        int code;
        std::optional<QString> data;
        qsizetype requestsToPath;
        qsizetype requestsToTarget;
    };
    // A POST turned into a GET loses its body, and a 307 keeps both. The streamed POST reaches the
    // first address once and the target not at all, since its body is not made a second time, and
    // the caller gets the server error code.
    const Case cases[] = {
        {"a GET, 302", get, QStringLiteral("/found"), 200, QStringLiteral("GET "), 1, 1},
        {"a POST, 302", formPost, QStringLiteral("/found"), 200, QStringLiteral("GET "), 1, 1},
        {"a POST, 303", formPost, QStringLiteral("/see-other"), 200, QStringLiteral("GET "), 1, 1},
        {"a POST, 307", formPost, QStringLiteral("/temporary"), 200, QStringLiteral("POST task_id=task-1"), 1, 1},
        {"a streamed POST, 307", streamedPost, QStringLiteral("/temporary"), NetX::serverErrorCode, std::nullopt, 1, 0},
        // The first request and ten redirections.
        {"a loop", get, QStringLiteral("/loop"), NetX::serverErrorCode, std::nullopt, 11, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        peer.clearRequests();
        const NetXResponse<QString> response = drive(netx.sendText(c.make(peer.baseUrl() + c.path), false));
        EXPECT_EQ(response.code, c.code);
        EXPECT_EQ(response.data, c.data);
        EXPECT_EQ(peer.requestsTo(c.path).size(), c.requestsToPath);
        EXPECT_EQ(peer.requestsTo(QStringLiteral("/target")).size(), c.requestsToTarget);
    }

    // Over https, on to another https address, but never down to plain http: the answer would no
    // longer come from who the address names.
    DownloadDouble::TrustScope trust;
    DownloadDouble secure;
    ASSERT_TRUE(secure.listen());
    const auto secureRedirect = [&secure](const QString &from, const QString &to) {
        secure.server().route(from, [to](const RecordedRequest &) {
            HttpDoubleServer::Answer answer{302, "text/plain", {}};
            answer.headers.append({"Location", to.toUtf8()});
            return answer;
        });
    };
    secureRedirect(QStringLiteral("/across"), secure.url(QStringLiteral("/target")));
    secureRedirect(QStringLiteral("/down"), peer.baseUrl() + QStringLiteral("/target"));
    secure.serve(QStringLiteral("/target"), {"secure"});
    // The plain peer has served /target in the table above, so its record is emptied first; the
    // final check then shows that the step down to http sent nothing there.
    peer.clearRequests();
    EXPECT_EQ(drive(netx.sendText(get(secure.url(QStringLiteral("/across"))), false)).data, QStringLiteral("secure"));
    EXPECT_EQ(drive(netx.sendText(get(secure.url(QStringLiteral("/down"))), false)).code, NetX::serverErrorCode);
    EXPECT_TRUE(peer.requestsTo(QStringLiteral("/target")).isEmpty());
}

TEST_F(HttpClientTest, downloadFailureReachesTheCallerWhenAsked)
{
    cdn->setAnswer(QStringLiteral("gone.bin"), {404, "text/plain", "gone"});
    // With the last argument false, download() throws the failure instead of answering with an
    // empty result as in the tests above. The coroutine returns the thrown code, or 0 if nothing
    // was thrown.
    auto attempt = [&]() -> QCoro::Task<int> {
        try {
            co_await netx.download(std::make_shared<DownloadRequest>(cdn->url(QStringLiteral("gone.bin")),
                                                                       TestSupport::dataDir() + "/gone.bin"),
                                     {}, false);
        } catch (const NetXException &e) {
            co_return e.code();
        }
        co_return 0;
    };
    EXPECT_EQ(drive(attempt()), 404);
}

TEST_F(HttpClientTest, theProxyPreferenceRoutesRequestsThroughTheProxy)
{
    const QString proxy = QStringLiteral("127.0.0.1:%1").arg(server.port());
    SP::set(QString::fromLatin1(SpKeys::proxyIp), proxy);
    server.setFallback([](const RecordedRequest &) { return HttpDoubleServer::Answer{200, "text/plain", "via proxy"}; });

    // The .invalid ending is reserved and does not resolve, so an answer can come only through the
    // proxy.
    const NetXResponse<QString> response =
        drive(netx.sendText(std::make_shared<GetRequest>(QStringLiteral("http://images.pixvane.invalid/p.png?v=1"))));

    EXPECT_EQ(response.data, QStringLiteral("via proxy"));
    ASSERT_EQ(server.requests().size(), 1);
    // A proxy has to be told the host, so the request line carries the whole URL, scheme and query
    // included, where a direct request has just the path.
    EXPECT_EQ(server.requests().first().target, "http://images.pixvane.invalid/p.png?v=1");
}

} // namespace

// Peers whose error bodies say what went wrong (a web service's 422 with its "detail") can be read;
// other requests keep failing on an error status. Bytes come back as sent, within the request's cap.
TEST_F(HttpClientTest, anErrorStatusIsTheAnswerOnlyWhenTheRequestAsks_andBytesComeBackWithinTheirCap)
{
    HttpDoubleServer peer;
    ASSERT_TRUE(peer.listen());
    peer.route(QStringLiteral("/refused"), [](const RecordedRequest &) {
        return HttpDoubleServer::Answer{422, "application/json", R"({"detail":"Script 'controlnet' not found"})"};
    });
    // The length is given because the data holds a zero byte: taken as a C string it would end
    // after 8 bytes instead of 11. The zero and the bytes above 127 would also show a detour
    // through text.
    const QByteArray binary("\x89PNG\r\n\x1a\n\x00\xff\xfe", 11);
    peer.route(QStringLiteral("/bytes"), [&](const RecordedRequest &) {
        return HttpDoubleServer::Answer{200, "image/png", binary};
    });

    auto refused = std::make_shared<GetRequest>(peer.baseUrl() + QStringLiteral("/refused"));
    EXPECT_FALSE(drive(netx.send(refused, false)).data.has_value());
    // The same request is sent again with this one flag changed, so the flag alone turns the 422
    // from a failure without data into an answer whose body and true status can be read.
    refused->answerErrorStatus = true;
    const NetXResponse<Json> answered = drive(netx.send(refused, false));
    EXPECT_EQ(answered.code, 422);
    ASSERT_TRUE(answered.data.has_value());
    EXPECT_EQ((*answered.data)["detail"], "Script 'controlnet' not found");

    auto bytes = std::make_shared<GetRequest>(peer.baseUrl() + QStringLiteral("/bytes"));
    EXPECT_EQ(drive(netx.sendBytes(bytes, false)).data, binary);
    // One byte less than the answer, 10 against 11. An answer over the request's own cap fails as
    // a whole, with the server error code and no data, and is not cut to fit.
    bytes->maxReplyBytes = binary.size() - 1;
    const NetXResponse<QByteArray> capped = drive(netx.sendBytes(bytes, false));
    EXPECT_FALSE(capped.data.has_value());
    EXPECT_EQ(capped.code, NetX::serverErrorCode);
}
