#include "http_double_server.h"
#include "photoshop/https_script_fetcher.h"
#include "raw_answer_peer.h"
#include "support/test_support.h"
#include "support/virtual_timer_service.h"
#include "tls_cdn_double.h"


#include <gtest/gtest.h>

#include <optional>

namespace {

// The fetcher against a CDN on loopback that answers each request as the test scripts it.
class HttpsScriptFetcherTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cdn.listenTls(TlsCdnDouble::authority(), TlsCdnDouble::key()));
        qputenv("PIXVANE_CDN_URL", cdn.baseUrl().toUtf8());
    }
    void TearDown() override { qunsetenv("PIXVANE_CDN_URL"); }

    QUrl scriptUrl() const { return QUrl(cdn.baseUrl() + QStringLiteral("/jsx/release/12/ps.jsx?v=23")); }

    HttpDoubleServer cdn;
    HttpsScriptFetcher fetcher{{TlsCdnDouble::authority()}};
};

// A file past the cap fails, whether its size is announced or it just keeps coming, and the
// connection is let go: what the CDN sent stays within the cap and what the sockets buffer.
TEST_F(HttpsScriptFetcherTest, aFileLargerThanTheCapFailsAndIsNotReadOn)
{
    struct Case {
        const char *name;
        qint64 length;
        qint64 chunk;
    };
    const Case cases[] = {
        {"announced", HttpsScriptFetcher::maxScriptBytes + 1, 0},
        {"endless, no length", HttpDoubleServer::endlessStream, 0},
        {"endless, in chunks of 64 KB", HttpDoubleServer::endlessStream, 64 << 10},
        {"endless, in one chunk", HttpDoubleServer::endlessStream, qint64(1) << 40},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cdn.setFallback([c](const RecordedRequest &) {
            HttpDoubleServer::Answer answer{200, "text/plain", {}};
            answer.streamLength = c.length;
            answer.streamChunk = c.chunk;
            return answer;
        });
        const qint64 before = cdn.streamedBytes();
        EXPECT_FALSE(TestSupport::runTask(fetcher.fetch(scriptUrl()), 60000).has_value());
        EXPECT_TRUE(TestSupport::waitUntil([&] { return cdn.openConnections() == 0; }, 30000)) << "the fetch reads on";
        EXPECT_LT(cdn.streamedBytes() - before, HttpsScriptFetcher::maxScriptBytes + (qint64(64) << 20));
    }

    // A file at the cap is a script like any other.
    cdn.setFallback([](const RecordedRequest &) {
        HttpDoubleServer::Answer answer{200, "text/plain", {}};
        answer.streamLength = HttpsScriptFetcher::maxScriptBytes;
        return answer;
    });
    const std::optional<QByteArray> whole = TestSupport::runTask(fetcher.fetch(scriptUrl()), 60000);
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(*whole, HttpDoubleServer::streamSlice(0, HttpsScriptFetcher::maxScriptBytes));
}

// A chunk-size line without end is let go once it passes what any head may take, not read on
// past the cap.
TEST_F(HttpsScriptFetcherTest, aChunkSizeLineWithoutEndFailsAndIsNotReadOn)
{
    constexpr qint64 slack = qint64(64) << 20;
    RawAnswerPeer peer({"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1", {}, QByteArray(4096, '0'),
                        HttpsScriptFetcher::maxScriptBytes + 2 * slack, {}, false, true});
    ASSERT_TRUE(peer.listenTls(TlsCdnDouble::authority(), TlsCdnDouble::key()));
    qputenv("PIXVANE_CDN_URL", peer.url({}).toUtf8());

    EXPECT_FALSE(TestSupport::runTask(fetcher.fetch(QUrl(peer.url(QStringLiteral("/jsx/release/12/ps.jsx?v=23")))), 60000)
                     .has_value());
    EXPECT_LT(peer.written(), HttpsScriptFetcher::maxScriptBytes + slack) << "the fetch read on";
    EXPECT_TRUE(TestSupport::waitUntil([&] { return peer.openConnections() == 0; }, 30000));
}

// A CDN that drips the file a byte at a time never lets the pause time-out run out: the fetch still
// ends at its overall limit, on the window's clock, as a failure.
TEST_F(HttpsScriptFetcherTest, aDrippingFileEndsAtTheOverallLimit)
{
    VirtualTimerService clock;
    clock.install();
    cdn.setFallback([](const RecordedRequest &) {
        // Longer than what a byte per step lets out before the limit.
        return HttpDoubleServer::Answer{200, "text/plain", QByteArray(10000, 's'), HttpDoubleServer::Stall::held};
    });
    std::optional<std::optional<QByteArray>> fetched;
    // Named: the coroutine reads its captures through the closure, which must outlive it.
    const auto fetch = [&]() -> QCoro::Task<> { fetched = co_await fetcher.fetch(scriptUrl()); };
    auto fetching = fetch();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return cdn.heldAnswers() == 1; }));

    const int limit = HttpsScriptFetcher::overallTimeoutMs;
    // Steps far shorter than the stall time-out, each with a moment of real time for the byte to
    // cross the TLS connection.
    clock.advanceInSteps(limit - 1, 200, [&] {
        cdn.feedHeld(1);
        TestSupport::waitUntil([] { return false; }, 10);
    });
    TestSupport::drainEvents();
    EXPECT_FALSE(fetched.has_value());

    clock.advance(1);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return fetched.has_value(); }));
    EXPECT_FALSE(fetched->has_value());
    EXPECT_TRUE(TestSupport::waitUntil([&] { return cdn.openConnections() == 0; }));
}

// A script that runs to the end of its connection is the CDN's whole file only when the CDN ended
// the TLS session: a bare TCP close may be a cut (or someone on the way), and a cut script must not
// reach Photoshop. close_notify ends the file at once, even while the connection stays open. The
// fetch names its client as every request does.
TEST_F(HttpsScriptFetcherTest, aScriptToTheCloseIsWholeOnlyWhenTheCdnEndedTheSession)
{
    const QByteArray script = "var doc = app.activeDocument;\ndoc.selection.selectAll();\n";
    struct Case {
        const char *name;
        RawAnswerPeer::TlsEnd end;
        bool whole;
    };
    const Case cases[] = {
        {"close_notify, then the TCP close", RawAnswerPeer::TlsEnd::closeNotify, true},
        {"close_notify, the connection kept open", RawAnswerPeer::TlsEnd::closeNotifyKeptOpen, true},
        {"a TCP close without close_notify", RawAnswerPeer::TlsEnd::bare, false},
    };
    // The clock stands still: no time-out ends a fetch here.
    VirtualTimerService clock;
    clock.install();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RawAnswerPeer peer({"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n" + script, {}, {}, 0, {}, false, true, c.end});
        ASSERT_TRUE(peer.listenTls(TlsCdnDouble::authority(), TlsCdnDouble::key()));
        qputenv("PIXVANE_CDN_URL", peer.url({}).toUtf8());

        const std::optional<QByteArray> fetched =
            TestSupport::runTask(fetcher.fetch(QUrl(peer.url(QStringLiteral("/jsx/release/12/ps.jsx?v=23")))), 30000);

        if (c.whole) {
            ASSERT_TRUE(fetched.has_value());
            EXPECT_EQ(*fetched, script);
        } else {
            EXPECT_FALSE(fetched.has_value()) << fetched.value_or(QByteArray()).toStdString();
        }
        EXPECT_TRUE(TestSupport::waitUntil([&] { return peer.openConnections() == 0; }));
        EXPECT_TRUE(peer.heads().contains("\r\nUser-Agent: Mozilla/5.0\r\n")) << peer.heads().toStdString();
        EXPECT_TRUE(peer.heads().contains("\r\nAccept-Language: ")) << peer.heads().toStdString();
    }
}

} // namespace
