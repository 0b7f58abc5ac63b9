// The window's picture downloads over kept connections: which connections are kept, for how long,
// and what happens when a kept one turns out closed.
#include "net_fixture.h"

#include "download_double.h"
#include "net/connection_pool.h"
#include "net/picture_downloads.h"

#include <memory>
#include <optional>
#include <vector>

namespace {

class PictureDownloadsTest : public NetFixture {
protected:
    // A CDN that keeps its connections, as CDNs do.
    void listen(bool tls)
    {
        pictureServer = std::make_unique<HttpDoubleServer>();
        pictureServer->setKeepAlive(true);
        if (tls) {
            trust.emplace();
            ASSERT_TRUE(pictureServer->listenTls(DownloadDouble::authority(), DownloadDouble::key()));
        } else {
            ASSERT_TRUE(pictureServer->listen());
        }
    }
    HttpDoubleServer &pictures() { return *pictureServer; }

    // Serves `path` with a body of its own, which it answers.
    QByteArray serve(const QString &path, HttpDoubleServer::Answer answer = {})
    {
        const QByteArray body = HttpDoubleServer::streamSlice(path.size() * 1000, 20000 + path.size());
        if (answer.body.isEmpty())
            answer.body = body;
        answer.contentType = "image/png";
        pictures().route(path, [answer](const RecordedRequest &) { return answer; });
        return answer.body;
    }

    std::optional<QByteArray> download(const QString &path)
    {
        return drive(downloads->download(pictures().baseUrl() + path));
    }

    // Every download at once, in order.
    std::vector<std::optional<QByteArray>> downloadAtOnce(const QStringList &paths)
    {
        std::vector<std::optional<QByteArray>> bodies(size_t(paths.size()));
        int done = 0;
        std::vector<QCoro::Task<>> tasks;
        for (qsizetype i = 0; i < paths.size(); ++i) {
            tasks.push_back([](PictureDownloads &through, QString url, std::optional<QByteArray> &body, int &done) -> QCoro::Task<> {
                body = co_await through.download(url);
                ++done;
            }(*downloads, pictures().baseUrl() + paths.at(i), bodies[size_t(i)], done));
        }
        driveUntil([&] { return done == int(paths.size()); }, 0);
        return bodies;
    }

    std::optional<DownloadDouble::TrustScope> trust;
    std::unique_ptr<HttpDoubleServer> pictureServer;
    std::unique_ptr<PictureDownloads> downloads = std::make_unique<PictureDownloads>();
};

TEST_F(PictureDownloadsTest, picturesFromOneServerGoOnTheConnectionsAlreadyOpen)
{
    for (const bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "TLS" : "plain");
        listen(tls);
        downloads = std::make_unique<PictureDownloads>();
        QStringList paths;
        std::vector<QByteArray> bodies;
        for (int i = 0; i < 6; ++i) {
            paths.append(QStringLiteral("/p%1.png").arg(i));
            bodies.push_back(serve(paths.back()));
        }
        // Three at once open three connections; the next three go on them, one after the other
        // too.
        const auto first = downloadAtOnce(paths.mid(0, 3));
        const auto second = downloadAtOnce(paths.mid(3, 3));
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(first[size_t(i)] == bodies[size_t(i)]);
            EXPECT_TRUE(second[size_t(i)] == bodies[size_t(3 + i)]);
        }
        EXPECT_TRUE(download(paths.at(0)) == bodies[0]);
        EXPECT_EQ(pictures().acceptedConnections(), 3);

        downloads.reset();
        EXPECT_TRUE(TestSupport::waitUntil([&] { return pictures().openConnections() == 0; }))
            << "the kept connections outlive their owner";
    }
}

// A connection is kept only after a whole answer that its framing ended and whose server keeps the
// connection: the next download then needs no new one.
TEST_F(PictureDownloadsTest, aConnectionIsKeptOnlyAfterAWholeAnswerItsServerKeeps)
{
    listen(false);
    const QByteArray wanted = serve(QStringLiteral("/next.png"));
    HttpDoubleServer::Answer notFound;
    notFound.status = 404;
    notFound.body = "no such picture";
    HttpDoubleServer::Answer untilClose;
    untilClose.withoutLength = true;
    HttpDoubleServer::Answer cut;
    cut.stall = HttpDoubleServer::Stall::closeMidBody;
    HttpDoubleServer::Answer closing;
    closing.headers = {{"Connection", "close"}};
    const struct {
        const char *why;
        HttpDoubleServer::Answer first;
        bool got;
        bool kept;
    } cases[] = {
        {"a picture", {}, true, true},
        {"an error status with its length", notFound, false, true},
        {"a body that runs to the close", untilClose, true, false},
        {"a body cut short", cut, false, false},
        {"a server that says it closes", closing, true, false},
    };
    int row = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const QString path = QStringLiteral("/first%1.png").arg(row++);
        serve(path, c.first);
        const int before = pictures().acceptedConnections();
        EXPECT_EQ(download(path).has_value(), c.got);
        EXPECT_TRUE(download(QStringLiteral("/next.png")) == wanted);
        EXPECT_EQ(pictures().acceptedConnections() - before, c.kept ? 1 : 2);
        // Each case starts without a kept connection.
        downloads = std::make_unique<PictureDownloads>();
    }
}

// A kept connection its server closed meanwhile is left for a new one, whether the close was seen
// before the request or only once the request went out on it (over TLS the close comes in two
// steps: close_notify, then the connection's end); an answer that began is never asked for again.
TEST_F(PictureDownloadsTest, aKeptConnectionItsServerClosedIsLeftForANewOne)
{
    for (const bool tls : {false, true}) {
        listen(tls);
        downloads = std::make_unique<PictureDownloads>();
        const QByteArray first = serve(QStringLiteral("/first.png"));
        for (const bool closeSeen : {true, false}) {
            SCOPED_TRACE(std::string(tls ? "TLS, " : "plain, ") + (closeSeen ? "the close seen" : "the close not seen yet"));
            const QString path = QStringLiteral("/after_close_%1.png").arg(closeSeen);
            const QByteArray wanted = serve(path);
            ASSERT_TRUE(download(QStringLiteral("/first.png")) == first);
            const int before = pictures().acceptedConnections();
            pictures().closeIdleConnections();
            if (closeSeen)
                TestSupport::drainEvents();
            EXPECT_TRUE(download(path) == wanted);
            EXPECT_EQ(pictures().acceptedConnections() - before, 1);
            EXPECT_EQ(pictures().requestsTo(path).size(), 1);
        }

        HttpDoubleServer::Answer cut;
        cut.stall = HttpDoubleServer::Stall::closeMidBody;
        serve(QStringLiteral("/cut.png"), cut);
        ASSERT_TRUE(download(QStringLiteral("/first.png")) == first);
        EXPECT_FALSE(download(QStringLiteral("/cut.png")));
        EXPECT_EQ(pictures().requestsTo(QStringLiteral("/cut.png")).size(), 1);
    }
}

TEST_F(PictureDownloadsTest, aKeptConnectionClosesOnceIdleTooLong)
{
    listen(false);
    const QByteArray body = serve(QStringLiteral("/a.png"));
    ASSERT_TRUE(download(QStringLiteral("/a.png")) == body);
    TestSupport::drainEvents();
    EXPECT_EQ(pictures().openConnections(), 1);
    clock.advance(ConnectionPool::idleMs - 1);
    TestSupport::drainEvents();
    EXPECT_EQ(pictures().openConnections(), 1);
    clock.advance(1);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return pictures().openConnections() == 0; }));
}

} // namespace
