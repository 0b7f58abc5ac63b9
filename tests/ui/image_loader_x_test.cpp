#include "core/body_room.h"
#include "download_double.h"
#include "hostile_pictures.h"
#include "http_double_server.h"
#include "net/picture_downloads.h"
#include "picture/picture_covering.h"
#include "picture/picture_limits.h"
#include "platform/screen_adapter2.h"
#include "support/peak_memory.h"
#include "support/test_support.h"
#include "support/virtual_timer_service.h"
#include "ui/pictures/image_loader_x.h"
#include "ui/pictures/picture_download_gate.h"
#include "ui/pictures/picture_view.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

using TestSupport::waitUntil;

namespace {

QByteArray pngOf(QColor colour, QSize size = {8, 6})
{
    QImage picture(size, QImage::Format_ARGB32);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

struct LoaderFixture : testing::Test {
    QTemporaryDir folder;
    HttpDoubleServer server;
    std::unique_ptr<ImageLoaderX> loader;
    QString placeholderFile;

    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        loader = std::make_unique<ImageLoaderX>(folder.filePath(QStringLiteral("cache")), PictureDownloads::downloader(),
                                                [this](const QString &asset) { return folder.filePath(asset); });
        QImage placeholder(4, 4, QImage::Format_ARGB32);
        placeholder.fill(Qt::blue);
        placeholderFile = folder.filePath(QStringLiteral("placeholder.png"));
        ASSERT_TRUE(placeholder.save(placeholderFile));
        server.route(QStringLiteral("/red.png"), [](const RecordedRequest &) {
            HttpDoubleServer::Answer answer;
            answer.contentType = "image/png";
            answer.body = pngOf(Qt::red);
            return answer;
        });
    }

    // A view of the loader's, shown at `side` px square as a tile is: a view decodes its picture
    // once it has a size.
    static std::unique_ptr<PictureView> shown(PictureView *view, int side = 40)
    {
        view->resize(side, side);
        view->show();
        return std::unique_ptr<PictureView>(view);
    }

    // Waits for the view to leave its loading state; the view is the test's.
    static PictureView::State settled(std::unique_ptr<PictureView> &view)
    {
        waitUntil([&] { return view->state() != PictureView::State::loading; });
        return view->state();
    }

    QStringList cacheFiles() const
    {
        return QDir(folder.filePath(QStringLiteral("cache"))).entryList(QDir::Files);
    }

    // A picture whose answer stops after its head, and goes on as the test feeds it.
    static HttpDoubleServer::Answer dripped(const RecordedRequest &)
    {
        HttpDoubleServer::Answer answer;
        answer.contentType = "image/png";
        answer.body = pngOf(Qt::red, {300, 300});
        answer.stall = HttpDoubleServer::Stall::held;
        return answer;
    }
    // "/drip.png": dripped.
    void routeDrip() { server.route(QStringLiteral("/drip.png"), dripped); }

    // Every address below "/stalled/": an answer that never begins.
    void routeStalled()
    {
        server.routePrefix(QStringLiteral("/stalled/"), [](const RecordedRequest &) {
            HttpDoubleServer::Answer answer;
            answer.stall = HttpDoubleServer::Stall::beforeHeaders;
            return answer;
        });
    }
};

TEST_F(LoaderFixture, aSecondLoadOfOneAddressReadsTheDisk)
{
    const QString url = server.baseUrl() + QStringLiteral("/red.png");
    std::unique_ptr<PictureView> first = shown(loader->loadImage(url, QStringLiteral("placeholder.png")));
    EXPECT_EQ(first->state(), PictureView::State::loading);
    EXPECT_FALSE(first->stand().isNull()) << "the placeholder shows while it loads";
    ASSERT_EQ(settled(first), PictureView::State::loaded);
    EXPECT_EQ(first->picture().pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(cacheFiles().size(), 1);

    std::unique_ptr<PictureView> second(
        loader->loadImageWithoutPlaceholder(url, PictureView::Fit::contain, 40.0, 60.0));
    ASSERT_EQ(settled(second), PictureView::State::loaded);
    EXPECT_EQ(second->picture().pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(server.requestsTo(QStringLiteral("/red.png")).size(), 1);

    // A new loader (the next start of the window) reads the same cache.
    loader = std::make_unique<ImageLoaderX>(folder.filePath(QStringLiteral("cache")), PictureDownloads::downloader());
    std::unique_ptr<PictureView> third = shown(loader->loadImage(url, {}));
    ASSERT_EQ(settled(third), PictureView::State::loaded);
    EXPECT_EQ(server.requestsTo(QStringLiteral("/red.png")).size(), 1);
}

TEST_F(LoaderFixture, aFailedDownloadShowsTheErrorViewAndCachesNothing)
{
    struct Case {
        const char *name;
        HttpDoubleServer::Answer answer;
    };
    HttpDoubleServer::Answer notFound;
    notFound.status = 404;
    notFound.body = pngOf(Qt::green);
    HttpDoubleServer::Answer noPicture;
    noPicture.contentType = "image/png";
    noPicture.body = "<html>not a picture</html>";
    HttpDoubleServer::Answer cutShort;
    cutShort.contentType = "image/png";
    cutShort.body = pngOf(Qt::green, {300, 300});
    cutShort.stall = HttpDoubleServer::Stall::closeMidBody;
    const Case cases[] = {{"not found", notFound}, {"no picture", noPicture}, {"cut short", cutShort}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = QStringLiteral("/") + QLatin1String(c.name).toString().replace(' ', '_');
        server.route(path, [answer = c.answer](const RecordedRequest &) { return answer; });
        std::unique_ptr<PictureView> view = shown(loader->loadImage(server.baseUrl() + path, QStringLiteral("placeholder.png")));
        ASSERT_EQ(settled(view), PictureView::State::failed);
        EXPECT_EQ(view->stand().toImage().pixelColor(0, 0), QColor(Qt::blue)) << "the placeholder is the error view";
        EXPECT_TRUE(cacheFiles().isEmpty());
        EXPECT_FALSE(QFile::exists(loader->cacheFileOf(server.baseUrl() + path)));
    }
    // The next load tries the network again.
    server.route(QStringLiteral("/not_found"), [](const RecordedRequest &) {
        HttpDoubleServer::Answer answer;
        answer.body = pngOf(Qt::green);
        return answer;
    });
    std::unique_ptr<PictureView> again = shown(loader->loadImage(server.baseUrl() + QStringLiteral("/not_found"), {}));
    EXPECT_EQ(settled(again), PictureView::State::loaded);
}

// A body larger than the cap ends where it passes it, whether its size was announced or it just
// keeps coming, in any framing, and fails as no picture: the connection is closed, and what the double sent stays
// within the bytes the loader may take plus what the sockets of the loopback buffer (tens of MB at
// most, however slowly the loader's thread runs).
TEST_F(LoaderFixture, aPictureLargerThanTheCapIsCutOffAndFails)
{
    const struct {
        const char *name;
        qint64 length;
        qint64 chunk;
        qint64 mostSent;
    } cases[] = {
        // Refused at its headers, before its body could reach the cap.
        {"announced", PictureDownloads::maxPictureBytes + 1, 0, PictureDownloads::maxPictureBytes},
        {"endless", HttpDoubleServer::endlessStream, 0, 2 * PictureDownloads::maxPictureBytes},
        {"endless, in chunks of 64 KB", HttpDoubleServer::endlessStream, 64 << 10, 2 * PictureDownloads::maxPictureBytes},
        {"endless, in one chunk", HttpDoubleServer::endlessStream, qint64(1) << 40, 2 * PictureDownloads::maxPictureBytes},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = QStringLiteral("/") + QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('_'));
        server.route(path, [c](const RecordedRequest &) {
            HttpDoubleServer::Answer answer;
            answer.contentType = "image/png";
            answer.streamLength = c.length;
            answer.streamChunk = c.chunk;
            return answer;
        });
        const qint64 before = server.streamedBytes();
        std::unique_ptr<PictureView> view = shown(loader->loadImage(server.baseUrl() + path, QStringLiteral("placeholder.png")));
        ASSERT_TRUE(waitUntil([&] { return view->state() != PictureView::State::loading; }, 60000));
        EXPECT_EQ(view->state(), PictureView::State::failed);
        EXPECT_TRUE(cacheFiles().isEmpty());
        ASSERT_TRUE(waitUntil([&] { return server.openConnections() == 0; }, 30000)) << "the download goes on";
        EXPECT_LT(server.streamedBytes() - before, c.mostSent);
    }
}

// A server that drips the picture a byte at a time never lets the pause time-out run out: the load
// still ends at its overall limit, on the window's clock, and the tile shows its error picture.
TEST_F(LoaderFixture, aDrippingPictureEndsAtTheOverallLimitWithTheErrorView)
{
    VirtualTimerService clock;
    clock.install();
    routeDrip();
    std::unique_ptr<PictureView> view = shown(loader->loadImage(server.baseUrl() + QStringLiteral("/drip.png"),
                                                                QStringLiteral("placeholder.png")));
    ASSERT_TRUE(waitUntil([&] { return server.heldAnswers() == 1; }));

    const int limit = PictureDownloads::overallTimeoutMs;
    clock.advanceInSteps(limit - 1, 20, [&] {
        server.feedHeld(1);
        TestSupport::drainEvents();
    });
    TestSupport::drainEvents();
    EXPECT_EQ(view->state(), PictureView::State::loading);

    clock.advance(1);
    ASSERT_EQ(settled(view), PictureView::State::failed);
    EXPECT_EQ(view->stand().toImage().pixelColor(0, 0), QColor(Qt::blue)) << "the placeholder is the error view";
    EXPECT_TRUE(cacheFiles().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return server.openConnections() == 0; }));
}

TEST_F(LoaderFixture, anAddressIsANetworkPictureAFileOrTheErrorView)
{
    // "http" without "s", a plain file path, and no address at all.
    const QString url = server.baseUrl() + QStringLiteral("/red.png");
    ASSERT_TRUE(url.startsWith(QLatin1String("http://")));
    std::unique_ptr<PictureView> network = shown(loader->loadImage(url, QStringLiteral("placeholder.png")));
    EXPECT_EQ(settled(network), PictureView::State::loaded);

    std::unique_ptr<PictureView> file = shown(loader->loadImage(placeholderFile, QStringLiteral("placeholder.png")), 4);
    ASSERT_EQ(settled(file), PictureView::State::loaded);
    EXPECT_EQ(file->picture().pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(file->fit(), PictureView::Fit::cover);

    std::unique_ptr<PictureView> empty(loader->loadImage({}, QStringLiteral("placeholder.png")));
    EXPECT_EQ(empty->state(), PictureView::State::failed);
    EXPECT_FALSE(empty->stand().isNull());

    std::unique_ptr<PictureView> bare(loader->loadImageWithoutPlaceholder({}, PictureView::Fit::cover, 30.0, 50.0));
    EXPECT_EQ(bare->state(), PictureView::State::failed);
    EXPECT_TRUE(bare->stand().isNull());
    EXPECT_EQ(bare->sizeHint(), QSize(qRound(sd(50)), qRound(sd(30))));

    // Without a placeholder a file path is not read: its callers send files elsewhere.
    std::unique_ptr<PictureView> notRead(loader->loadImageWithoutPlaceholder(placeholderFile, PictureView::Fit::cover));
    EXPECT_EQ(settled(notRead), PictureView::State::failed);
    EXPECT_EQ(server.requestsTo(QStringLiteral("/red.png")).size(), 1);
}

TEST_F(LoaderFixture, aViewDroppedWhileItLoadsIsLeftAlone)
{
    server.route(QStringLiteral("/slow.png"), [](const RecordedRequest &) {
        HttpDoubleServer::Answer answer;
        answer.body = pngOf(Qt::red);
        answer.delayMs = 200;
        return answer;
    });
    shown(loader->loadImage(server.baseUrl() + QStringLiteral("/slow.png"), {})).reset();
    EXPECT_TRUE(waitUntil([&] { return cacheFiles().size() == 1; }));
}

// The downloads end with their loader (the window's): an answer that never comes keeps no
// connection open once the loader went, long before the download's own time-outs.
TEST_F(LoaderFixture, aLoaderThatGoesEndsItsDownloads)
{
    server.route(QStringLiteral("/held.png"), [](const RecordedRequest &) {
        HttpDoubleServer::Answer answer;
        answer.contentType = "image/png";
        answer.body = pngOf(Qt::red);
        answer.stall = HttpDoubleServer::Stall::held;
        return answer;
    });
    std::unique_ptr<PictureView> view = shown(loader->loadImage(server.baseUrl() + QStringLiteral("/held.png"), {}));
    ASSERT_TRUE(waitUntil([&] { return server.heldAnswers() == 1; }));
    loader.reset();
    EXPECT_TRUE(waitUntil([&] { return server.openConnections() == 0; }));
    EXPECT_TRUE(cacheFiles().isEmpty());
}

// What a server sends after a whole answer, on a connection kept for the next picture, is no
// answer to the next tile's request, whether it looks like one or not: each tile gets its own
// picture, over http and https, and the disk cache holds each tile's own picture for the next load.
// Bytes that reach this side only once the connection was taken again (`late`) are read as that
// request's answer; unless they begin as an answer does, the request goes again on a new
// connection.
TEST_F(LoaderFixture, whatAServerSendsAfterAWholeAnswerIsNeverTheNextTilesPicture)
{
    const QByteArray strayPicture = pngOf(Qt::black);
    const QByteArray strayAnswer = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: "
        + QByteArray::number(strayPicture.size()) + "\r\n\r\n" + strayPicture;
    const QByteArray garbage("\0\x17garbage\r\n\r\n", 13);
    const struct {
        const char *why;
        bool tls;
        QByteArray stray;
        bool late = false;
    } cases[] = {
        {"another answer, http", false, strayAnswer},
        {"another answer, https", true, strayAnswer},
        {"garbage, http", false, garbage},
        {"garbage, https", true, garbage},
        {"a stray byte after the connection was taken again, http", false, "\n", true},
        {"a stray byte after the connection was taken again, https", true, "\n", true},
        // The start of a status line, then the server's answer.
        {"a stray H after the connection was taken again, http", false, "H", true},
    };
    constexpr int batch = PictureDownloadGate::connectionsPerServer;
    const auto colourOf = [](int tile) { return QColor::fromHsv(tile * 359 / (2 * batch), 255, 255).rgb(); };
    // 0 for no picture: no tile's colour.
    const auto colourIn = [](const QImage &picture) { return picture.isNull() ? QRgb(0) : picture.pixel(0, 0); };
    const auto fill = [](ImageLoaderX &tiles, QString url, QImage &picture, int &done) -> QCoro::Task<> {
        picture = co_await tiles.picture(url, QSize(8, 6));
        ++done;
    };
    int row = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        std::optional<DownloadDouble::TrustScope> trust;
        HttpDoubleServer cdn;
        cdn.setKeepAlive(true);
        if (c.tls) {
            trust.emplace();
            ASSERT_TRUE(cdn.listenTls(DownloadDouble::authority(), DownloadDouble::key()));
        } else {
            ASSERT_TRUE(cdn.listen());
        }
        cdn.routePrefix(QStringLiteral("/tile/"), [colourOf](const RecordedRequest &request) {
            HttpDoubleServer::Answer answer;
            answer.contentType = "image/png";
            answer.body = pngOf(QColor(colourOf(request.path.section(QLatin1Char('/'), 2).toInt())));
            return answer;
        });
        const QString cache = folder.filePath(QStringLiteral("cache%1").arg(row++));
        ImageLoaderX tiles(cache, PictureDownloads::downloader());
        const auto urlOf = [&](int tile) { return cdn.baseUrl() + QStringLiteral("/tile/%1").arg(tile); };
        std::vector<QImage> pictures(2 * batch);
        int done = 0;
        std::vector<QCoro::Task<>> loads;
        for (int i = 0; i < batch; ++i)
            loads.push_back(fill(tiles, urlOf(i), pictures[size_t(i)], done));
        ASSERT_TRUE(waitUntil([&] { return done == batch; }, 30000));
        // Before the next tiles go out on the connections kept, each brings the server's extra
        // bytes; the socket has not read them yet.
        if (c.late)
            cdn.setStrayBeforeLaterAnswers(c.stray);
        else
            cdn.writeToIdleConnections(c.stray);
        for (int i = batch; i < 2 * batch; ++i)
            loads.push_back(fill(tiles, urlOf(i), pictures[size_t(i)], done));
        ASSERT_TRUE(waitUntil([&] { return done == 2 * batch; }, 30000));
        for (int i = 0; i < 2 * batch; ++i)
            EXPECT_EQ(colourIn(pictures[size_t(i)]), colourOf(i)) << "tile " << i;
        EXPECT_EQ(cdn.acceptedConnections(), 2 * batch) << "a connection the server spoke on was used again";

        // The next load reads the disk, with no network at all.
        const auto offline = [](QString, std::shared_ptr<BodyRoom>) -> QCoro::Task<std::optional<QByteArray>> {
            co_return std::nullopt;
        };
        ImageLoaderX again(cache, offline);
        done = 0;
        for (int i = 0; i < 2 * batch; ++i)
            loads.push_back(fill(again, urlOf(i), pictures[size_t(i)], done));
        ASSERT_TRUE(waitUntil([&] { return done == 2 * batch; }, 30000));
        for (int i = 0; i < 2 * batch; ++i)
            EXPECT_EQ(colourIn(pictures[size_t(i)]), colourOf(i)) << "cached tile " << i;
    }
}

// A CDN whose answers never start holds a new tile only until the stalled downloads give their
// connections up, long before their own time-outs.
TEST_F(LoaderFixture, stalledDownloadsHoldANewTileNoLongerThanTheStallBound)
{
    VirtualTimerService clock;
    clock.install();
    routeStalled();
    std::vector<std::unique_ptr<PictureView>> stalled;
    for (int i = 0; i < PictureDownloadGate::connectionsPerServer; ++i)
        stalled.push_back(shown(loader->loadImage(server.baseUrl() + QStringLiteral("/stalled/%1.png").arg(i), {})));
    ASSERT_TRUE(waitUntil([&] { return server.stalledConnections() == PictureDownloadGate::connectionsPerServer; }));

    std::unique_ptr<PictureView> fresh = shown(loader->loadImage(server.baseUrl() + QStringLiteral("/red.png"), {}));
    TestSupport::drainEvents();
    clock.advance(PictureDownloadGate::stallMs - 1);
    TestSupport::drainEvents();
    EXPECT_TRUE(server.requestsTo(QStringLiteral("/red.png")).isEmpty());

    clock.advance(1);
    ASSERT_EQ(settled(fresh), PictureView::State::loaded);
    EXPECT_EQ(fresh->picture().pixelColor(0, 0), QColor(Qt::red));
    for (const auto &view : stalled)
        EXPECT_EQ(view->state(), PictureView::State::loading);
    loader.reset();
    EXPECT_TRUE(waitUntil([&] { return server.openConnections() == 0; }));
}

// At most so many connections at once; one whose answer keeps coming, above the floor rate, keeps
// its connection, a stalled one gives it up but still counts among its server's downloads under
// way, which are bounded too. Tiles still waiting when the loader goes end with it.
TEST_F(LoaderFixture, connectionsAndDownloadsUnderWayAreBounded_aMovingDownloadKeepsItsConnection)
{
    VirtualTimerService clock;
    clock.install();
    server.route(QStringLiteral("/drip.png"), [](const RecordedRequest &request) {
        HttpDoubleServer::Answer answer = dripped(request);
        // More than comes at twice the floor rate while the test runs.
        answer.body = QByteArray(256 << 10, 'p');
        return answer;
    });
    routeStalled();
    std::vector<std::unique_ptr<PictureView>> views;
    views.push_back(shown(loader->loadImage(server.baseUrl() + QStringLiteral("/drip.png"), {})));
    ASSERT_TRUE(waitUntil([&] { return server.heldAnswers() == 1; }));
    for (int i = 0; i < 19; ++i)
        views.push_back(shown(loader->loadImage(server.baseUrl() + QStringLiteral("/stalled/%1.png").arg(i), {})));
    const auto requested = [&] { return int(server.requests().size()); };
    const auto stays = [&](int count) {
        TestSupport::drainEvents(20);
        return requested() == count;
    };
    constexpr int connections = PictureDownloadGate::connectionsPerServer;
    ASSERT_TRUE(waitUntil([&] { return requested() == connections; }));
    EXPECT_TRUE(stays(connections));

    // Past the stall bound while the drip goes on: every stalled download gives its connection up.
    constexpr int steps = 20;
    clock.advanceInSteps(PictureDownloadGate::stallMs, steps, [&] {
        server.feedHeld(2 * PictureDownloadGate::floorBytesPerSecond * PictureDownloadGate::stallMs / 1000 / steps);
        TestSupport::drainEvents();
    });
    ASSERT_TRUE(waitUntil([&] { return requested() == 2 * connections - 1; }));
    EXPECT_TRUE(stays(2 * connections - 1)) << "the drip gave its connection up";

    // The drip stalls too: one more starts, then none, however long they all stall.
    clock.advance(PictureDownloadGate::stallMs);
    ASSERT_TRUE(waitUntil([&] { return requested() == PictureDownloadGate::underWayPerServer; }));
    clock.advance(4 * PictureDownloadGate::stallMs);
    EXPECT_TRUE(stays(PictureDownloadGate::underWayPerServer));

    loader.reset();
    EXPECT_TRUE(waitUntil([&] {
        return std::none_of(views.begin(), views.end(),
                            [](const auto &view) { return view->state() == PictureView::State::loading; });
    }));
    EXPECT_TRUE(waitUntil([&] { return server.openConnections() == 0; }));
}

// A server that drips its pictures, a byte each time just before the stall bound would end the
// wait, holds up no other server's tiles: far below any useful rate its downloads give their
// connections up long before their own time-out, and it takes no more than its share of the
// downloads under way, however many of its tiles wait.
TEST_F(LoaderFixture, aDripFeedingServerHoldsUpNoOtherServersTiles)
{
    VirtualTimerService clock;
    clock.install();
    server.routePrefix(QStringLiteral("/drip/"), dripped);
    HttpDoubleServer other;
    ASSERT_TRUE(other.listen());
    other.routePrefix(QStringLiteral("/tile/"), [](const RecordedRequest &) {
        HttpDoubleServer::Answer answer;
        answer.contentType = "image/png";
        answer.body = pngOf(Qt::green);
        return answer;
    });
    std::vector<std::unique_ptr<PictureView>> drips;
    for (int i = 0; i < 2 * PictureDownloadGate::underWayPerServer; ++i)
        drips.push_back(shown(loader->loadImage(server.baseUrl() + QStringLiteral("/drip/%1.png").arg(i), {})));
    ASSERT_TRUE(waitUntil([&] { return server.heldAnswers() == PictureDownloadGate::connectionsPerServer; }));

    const auto drip = [&](qint64 ms) {
        constexpr int step = PictureDownloadGate::stallMs - 100;
        for (qint64 done = 0; done < ms; done += step) {
            server.feedHeld(1);
            TestSupport::drainEvents();
            clock.advance(step);
            TestSupport::drainEvents();
        }
    };
    const int dripMs = PictureDownloads::overallTimeoutMs / 6;
    drip(dripMs);
    EXPECT_TRUE(waitUntil([&] { return server.requests().size() == PictureDownloadGate::underWayPerServer; }))
        << server.requests().size() << " of the server's tiles requested after " << dripMs << " ms";
    drip(dripMs);
    TestSupport::drainEvents(20);
    EXPECT_EQ(server.requests().size(), PictureDownloadGate::underWayPerServer) << "past its share";

    std::vector<std::unique_ptr<PictureView>> others;
    for (int i = 0; i < PictureDownloadGate::connectionsPerServer + 4; ++i)
        others.push_back(shown(loader->loadImage(other.baseUrl() + QStringLiteral("/tile/%1.png").arg(i), {})));
    EXPECT_TRUE(waitUntil([&] {
        return std::all_of(others.begin(), others.end(),
                           [](const auto &view) { return view->state() == PictureView::State::loaded; });
    }, 30000)) << "the other server's tiles waited";
    for (const auto &view : drips)
        EXPECT_EQ(view->state(), PictureView::State::loading);

    loader.reset();
    EXPECT_TRUE(waitUntil([&] { return server.openConnections() == 0 && other.openConnections() == 0; }));
}

// Servers of one kind whose tiles the window asked for: each answer stalls before its head, or
// comes at a rate.
struct SlowServers {
    int servers;
    // Each server's tiles, under each of its names.
    int tiles;
    // Each answer's; 0: the answers never begin.
    qint64 bytesPerSecond = 0;
    // The names each server is asked under; none: 127.0.0.1.
    QStringList hosts{};
    // Each answer a picture that takes its time at the rate, where it would otherwise be more than
    // the rate brings while the test runs.
    bool wholePictures = false;
};

// A picture of about 800 KB that no compression makes smaller: at a link's pace it takes seconds,
// within the room of one small body.
const QByteArray &noisePng()
{
    static const QByteArray bytes = [] {
        QImage picture(512, 512, QImage::Format_RGB32);
        QRandomGenerator random(7);
        for (int y = 0; y < picture.height(); ++y) {
            auto *line = reinterpret_cast<quint32 *>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x)
                line[x] = 0xff000000u | (random.generate() & 0xffffffu);
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        return png;
    }();
    return bytes;
}

struct BusyServers {
    const char *name;
    std::vector<SlowServers> slow;
    // Servers besides, each with one tile that loads.
    int fine = 0;
};

void PrintTo(const BusyServers &row, std::ostream *out)
{
    *out << row.name;
}

class BusyServersTest : public LoaderFixture, public testing::WithParamInterface<BusyServers> {};

// However many servers stall, drip or send slowly, under however many names, another server's
// tiles start within the stall bound once asked for: the downloads that stall or drip, and those
// long under way of a server that holds more than its part, are set aside, off the turns of the
// downloads under way. On the window's clock, which stands still from there while the tiles come
// over loopback. A server whose pictures come whole, at the pace of its link, gets each of them
// as soon as the link brings it.
TEST_P(BusyServersTest, anotherServersTilesStartWithinTheStallBound)
{
    const BusyServers &row = GetParam();
    VirtualTimerService clock;
    clock.install();
    std::vector<std::unique_ptr<HttpDoubleServer>> servers;
    std::vector<qint64> rates;
    std::vector<std::unique_ptr<PictureView>> slowViews;
    std::vector<std::unique_ptr<PictureView>> wholeViews;
    // When the last whole picture is all out at its server's pace, its connections its own.
    qint64 wholeBy = 0;
    const auto fineServer = [&] {
        auto &made = servers.emplace_back(std::make_unique<HttpDoubleServer>());
        rates.push_back(0);
        made->routePrefix(QStringLiteral("/tile/"), [](const RecordedRequest &) {
            HttpDoubleServer::Answer answer;
            answer.contentType = "image/png";
            answer.body = pngOf(Qt::green);
            return answer;
        });
        return made->listen();
    };
    for (const SlowServers &kind : row.slow) {
        for (int s = 0; s < kind.servers; ++s) {
            HttpDoubleServer &server = *servers.emplace_back(std::make_unique<HttpDoubleServer>());
            ASSERT_TRUE(server.listen());
            rates.push_back(kind.bytesPerSecond);
            server.routePrefix(QStringLiteral("/slow/"), [kind](const RecordedRequest &) {
                HttpDoubleServer::Answer answer;
                answer.contentType = "image/png";
                // A drip's: far more than it brings while the test runs.
                answer.body = kind.wholePictures ? noisePng() : QByteArray(256 << 10, 'p');
                answer.stall =
                    kind.bytesPerSecond > 0 ? HttpDoubleServer::Stall::held : HttpDoubleServer::Stall::beforeHeaders;
                return answer;
            });
            const QStringList hosts = kind.hosts.isEmpty() ? QStringList{QStringLiteral("127.0.0.1")} : kind.hosts;
            auto &views = kind.wholePictures ? wholeViews : slowViews;
            for (const QString &host : hosts) {
                for (int i = 0; i < kind.tiles; ++i)
                    views.push_back(shown(loader->loadImage(
                        QStringLiteral("http://%1:%2/slow/%3.png").arg(host).arg(server.port()).arg(i), {})));
            }
            if (kind.wholePictures)
                wholeBy = std::max(wholeBy, clock.nowMs()
                                                + (kind.tiles + PictureDownloadGate::connectionsPerServer - 1)
                                                    / PictureDownloadGate::connectionsPerServer * noisePng().size()
                                                    * 1000 / kind.bytesPerSecond);
        }
    }
    std::vector<std::unique_ptr<PictureView>> fineViews;
    for (int i = 0; i < row.fine; ++i) {
        ASSERT_TRUE(fineServer());
        fineViews.push_back(shown(loader->loadImage(servers.back()->baseUrl() + QStringLiteral("/tile/0.png"), {})));
    }
    // The window's clock on, the drips fed at their rates.
    constexpr int stepMs = 250;
    const auto step = [&] {
        for (size_t i = 0; i < servers.size(); ++i) {
            if (rates[i] > 0)
                servers[i]->feedHeld(rates[i] * stepMs / 1000);
        }
        TestSupport::drainEvents();
        clock.advance(stepMs);
        TestSupport::drainEvents();
    };
    const auto allLoaded = [](const std::vector<std::unique_ptr<PictureView>> &views) {
        return std::all_of(views.begin(), views.end(),
                           [](const auto &view) { return view->state() == PictureView::State::loaded; });
    };
    // Long enough for every server to hold its whole share, as long ago as it may.
    for (int ms = 0; ms < 6 * PictureDownloadGate::stallMs; ms += stepMs)
        step();
    // The fine servers' tiles need no more of the clock: the stalls were set aside long ago. They
    // still come at the machine's pace, which the steps do not wait for (two workers decode them,
    // either of which a busy machine may hold off while the other decodes everything after), so
    // they are awaited here, with the clock standing still, before the third server's tiles come
    // among them.
    EXPECT_TRUE(waitUntil([&] { return allLoaded(fineViews); }, 20000))
        << std::count_if(fineViews.begin(), fineViews.end(),
                         [](const auto &view) { return view->state() == PictureView::State::loaded; })
        << " of " << fineViews.size() << " fine tiles loaded";

    ASSERT_TRUE(fineServer());
    HttpDoubleServer &third = *servers.back();
    std::vector<std::unique_ptr<PictureView>> thirds;
    for (int i = 0; i < PictureDownloadGate::connectionsPerServer; ++i)
        thirds.push_back(shown(loader->loadImage(third.baseUrl() + QStringLiteral("/tile/%1.png").arg(i), {})));
    for (int ms = 0; ms < PictureDownloadGate::stallMs && !allLoaded(thirds); ms += stepMs)
        step();
    EXPECT_TRUE(waitUntil([&] { return allLoaded(thirds); }, 20000))
        << third.requests().size() << " of the third server's tiles asked for";
    EXPECT_TRUE(std::none_of(slowViews.begin(), slowViews.end(),
                             [](const auto &view) { return view->state() == PictureView::State::loaded; }));
    // The whole pictures came at their link's pace, set aside or not (a few steps more for the
    // requests and the last bytes to cross); the clock stands still while they are decoded.
    while (clock.nowMs() < wholeBy + 4 * stepMs && !allLoaded(wholeViews))
        step();
    EXPECT_TRUE(waitUntil([&] { return allLoaded(wholeViews); }, 20000)) << "a picture at its link's pace was slowed";

    loader.reset();
    EXPECT_TRUE(waitUntil([&] {
        return std::all_of(servers.begin(), servers.end(), [](const auto &server) { return server->openConnections() == 0; });
    }));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BusyServersTest,
    testing::Values(BusyServers{"stalls16and8", {{1, 16}, {1, 8}}},
                    BusyServers{"stalls12and12", {{2, 12}}},
                    BusyServers{"stalls24of100", {{24, 1}}, 75},
                    BusyServers{"oneStallingServerUnderThreeNames",
                                {{1, PictureDownloadGate::underWayPerServer, 0,
                                  {QStringLiteral("127.0.0.1"), QStringLiteral("[::ffff:127.0.0.1]"),
                                   QStringLiteral("localhost")}}}},
                    BusyServers{"dripsAt256And300",
                                {{1, 2 * PictureDownloadGate::underWayPerServer, 256},
                                 {1, 2 * PictureDownloadGate::underWayPerServer, 300}}},
                    // Just above any floor, or well above it: as long as they send, their
                    // downloads would keep every turn.
                    BusyServers{"twoDripsAt1300", {{2, 2 * PictureDownloadGate::underWayPerServer, 1300}}},
                    BusyServers{"twoDripsAt1500", {{2, 2 * PictureDownloadGate::underWayPerServer, 1500}}},
                    BusyServers{"twoDripsAt10K", {{2, 2 * PictureDownloadGate::underWayPerServer, 10 << 10}}},
                    BusyServers{"threeDripsAt1300", {{3, 2 * PictureDownloadGate::underWayPerServer, 1300}}},
                    BusyServers{"threeDripsAt1500", {{3, 2 * PictureDownloadGate::underWayPerServer, 1500}}},
                    BusyServers{"threeDripsAt10K", {{3, 2 * PictureDownloadGate::underWayPerServer, 10 << 10}}},
                    // A picture of 800 KB on each connection at 48 KB/s, as fast as its link
                    // carries them: it sends all the while, and takes 17 s to finish.
                    BusyServers{"aDripAt1500BesideAServerAtFullSpeed",
                                {{1, 2 * PictureDownloadGate::underWayPerServer, 1500},
                                 {1, PictureDownloadGate::connectionsPerServer, 48 << 10, {}, true}}}),
    [](const testing::TestParamInfo<BusyServers> &info) { return std::string(info.param.name); });

// The network as the loader meets it, without a double's socket buffers in this process's peak:
// each body comes a moment after it was asked for, as a fresh copy, as a download's does, once its
// room lets it in whole. It notes how many downloads were under way at once.
struct FakeNetwork {
    QByteArray body;
    int requests = 0;
    int underWay = 0;
    int mostUnderWay = 0;

    ImageLoaderX::Download download()
    {
        return [this](QString, std::shared_ptr<BodyRoom> room) -> QCoro::Task<std::optional<QByteArray>> {
            ++requests;
            mostUnderWay = std::max(mostUnderWay, ++underWay);
            room->ask(body.size());
            while (room->granted() < body.size())
                co_await qCoro(room.get(), &BodyRoom::grown);
            co_await QCoro::sleepFor(std::chrono::milliseconds(20));
            --underWay;
            co_return QByteArray(body.constData(), body.size());
        };
    }
};

struct HostileTiles {
    const char *name;
    QByteArray (*body)();
    // What the picture shows as, at its own size.
    QSize shown;
    // How each tile ends: its picture at the size that covers the tile, or the error view.
    PictureView::State outcome;
};

void PrintTo(const HostileTiles &row, std::ostream *out)
{
    *out << row.name;
}

class HostileTilesTest : public testing::TestWithParam<HostileTiles> {
protected:
    // The program's decode limit, as its main() sets it before any picture is read.
    void SetUp() override { PictureLimits::install(); }

    QTemporaryDir folder;
};

// A style sheet of 20 tiles from a hostile CDN: the window's memory stays within 200 MB above what
// it held, whatever the pictures decode to, and each tile that shows holds a picture of the size
// that covers it.
TEST_P(HostileTilesTest, twentyTilesDecodeAtTheirSizeWithinTheBound)
{
    constexpr int tiles = 20;
    constexpr int side = 110;
    constexpr qint64 bound = qint64(200) << 20;
    const HostileTiles &row = GetParam();
    FakeNetwork network;
    network.body = row.body();
    ImageLoaderX loader(folder.filePath(QStringLiteral("cache")), network.download());

    std::vector<std::unique_ptr<PictureView>> views;
    const qint64 rise = PeakMemory::riseDuring([&] {
        for (int i = 0; i < tiles; ++i) {
            views.emplace_back(loader.loadImage(QStringLiteral("https://cdn.test/style/%1.png").arg(i), {}));
            views.back()->resize(side, side);
            views.back()->show();
        }
        waitUntil([&] {
            return std::none_of(views.begin(), views.end(),
                                [](const auto &view) { return view->state() == PictureView::State::loading; });
        }, 120000);
    });

    EXPECT_LE(network.mostUnderWay, PictureDownloadGate::underWayPerServer);
    for (const auto &view : views) {
        ASSERT_EQ(view->state(), row.outcome);
        if (row.outcome == PictureView::State::loaded) {
            EXPECT_EQ(view->picture().size(),
                      PictureCovering::sizeFor(row.shown, (QSizeF(view->size()) * view->devicePixelRatioF()).toSize()));
        }
    }
    if (PeakMemory::meaningful) {
        EXPECT_LT(rise, bound) << "the peak rose " << (rise >> 20) << " MB";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Loader, HostileTilesTest,
    testing::Values(HostileTiles{"decodeBombs", HostilePictures::decodeBombPng, {5600, 5600}, PictureView::State::loaded},
                    HostileTiles{"picturesNearTheDownloadCap", HostilePictures::nearCapPng, {3960, 3960}, PictureView::State::loaded},
                    // An icon's directory says 256 px; the PNG it holds is 8000 px a side.
                    HostileTiles{"iconsHoldingLargePngs", HostilePictures::icoHoldingLargePng, {8000, 8000}, PictureView::State::loaded},
                    // 990 text chunks, each inflating past libpng's limit: nothing the tile needs.
                    HostileTiles{"pngsWithTextChunks", [] { return HostilePictures::pngWithTextChunks(990, HostilePictures::libpngTextLimitBytes + 100000); },
                                 {256, 256}, PictureView::State::loaded},
                    // A progressive JPEG is decoded whole to be shrunk: past the bound it is refused.
                    HostileTiles{"progressiveDecodeBombs", HostilePictures::progressiveDecodeBombJpeg, {5600, 5600}, PictureView::State::failed},
                    // A few KB that cover a tile only at their whole length, 256 MB.
                    HostileTiles{"pngsAMillionPixelsWide", [] { return HostilePictures::bluePng({1000000, 64}); }, {1000000, 64},
                                 PictureView::State::loaded},
                    HostileTiles{"pngsAMillionPixelsTall", [] { return HostilePictures::bluePng({64, 1000000}); }, {64, 1000000},
                                 PictureView::State::loaded},
                    // Qt's reader kept each of the comments, at a cost that grew with their square; ours
                    // keeps none and shows the picture.
                    HostileTiles{"jpegsOfFiftyThousandComments", [] { return HostilePictures::jpegWithSegments(50000); }, {64, 48},
                                 PictureView::State::loaded}),
    [](const auto &info) { return std::string(info.param.name); });

// The window's tiles stay within their budget, the least recently drawn let go first; a view whose
// tile went draws it again, decoded from the disk cache at the view's size.
TEST_F(LoaderFixture, theTilesStayWithinTheWindowsBudget_andOneLetGoIsDecodedAgainFromTheDisk)
{
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::cyan, Qt::magenta, Qt::yellow};
    for (int i = 0; i < 6; ++i) {
        server.route(QStringLiteral("/tile%1.png").arg(i), [colour = colours[i]](const RecordedRequest &) {
            HttpDoubleServer::Answer answer;
            answer.contentType = "image/png";
            answer.body = pngOf(colour, {400, 400});
            return answer;
        });
    }
    constexpr int side = 40;
    constexpr qint64 tileBytes = qint64(side) * side * 4;
    loader = std::make_unique<ImageLoaderX>(folder.filePath(QStringLiteral("cache")), PictureDownloads::downloader(),
                                            nullptr, 3 * tileBytes + tileBytes / 2);
    // A row of tiles in one window, as a sheet shows them.
    QWidget window;
    window.resize(6 * side + 200, 200);
    window.show();
    QList<PictureView *> views;
    QStringList addresses;
    for (int i = 0; i < 6; ++i) {
        addresses.append(server.baseUrl() + QStringLiteral("/tile%1.png").arg(i));
        views.append(loader->loadImage(addresses.back(), {}));
        views.back()->setParent(&window);
        views.back()->setGeometry(i * side, 0, side, side);
        views.back()->show();
        ASSERT_TRUE(waitUntil([&] { return views.back()->state() == PictureView::State::loaded; }));
    }
    const QSize pixels = (QSizeF(side, side) * views.front()->devicePixelRatioF()).toSize();
    EXPECT_LE(loader->heldTileBytes(), loader->tileBudgetBytes());
    const auto letGo = [&] {
        qsizetype i = 0;
        while (i < addresses.size() && !loader->held(addresses.at(i), pixels).isNull())
            ++i;
        return i;
    };
    const qsizetype gone = letGo();
    ASSERT_LT(gone, addresses.size()) << "no tile was let go";

    // Drawn again: decoded from the disk, at the view's size, without a new download.
    views.at(gone)->repaint();
    ASSERT_TRUE(waitUntil([&] { return !loader->held(addresses.at(gone), pixels).isNull(); }));
    EXPECT_EQ(loader->held(addresses.at(gone), pixels).size(), pixels);
    EXPECT_TRUE(waitUntil([&] {
        return views.at(gone)->grab().toImage().pixelColor(side / 2, side / 2) == colours[gone];
    }));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(server.requestsTo(QStringLiteral("/tile%1.png").arg(i)).size(), 1);
    EXPECT_LE(loader->heldTileBytes(), loader->tileBudgetBytes());

    // A tile larger than the whole budget is kept by its view: it draws without being decoded again.
    auto *large = loader->loadImage(server.baseUrl() + QStringLiteral("/tile5.png"), {});
    large->setParent(&window);
    large->setGeometry(6 * side, 0, 200, 200);
    large->show();
    ASSERT_TRUE(waitUntil([&] { return large->state() == PictureView::State::loaded; }));
    EXPECT_TRUE(waitUntil([&] { return large->grab().toImage().pixelColor(100, 100) == QColor(Qt::yellow); }));
    EXPECT_EQ(large->picture().size(), (QSizeF(200, 200) * large->devicePixelRatioF()).toSize());
    EXPECT_EQ(server.requestsTo(QStringLiteral("/tile5.png")).size(), 1);
}

// A view decodes again when it grows past what it has by a quarter; one that shrinks draws what it has.
TEST_F(LoaderFixture, aViewThatGrowsIsDecodedAgainAtItsNewSize)
{
    server.route(QStringLiteral("/large.png"), [](const RecordedRequest &) {
        HttpDoubleServer::Answer answer;
        answer.contentType = "image/png";
        answer.body = pngOf(Qt::red, {800, 400});
        return answer;
    });
    auto view = shown(loader->loadImage(server.baseUrl() + QStringLiteral("/large.png"), {}), 40);
    ASSERT_EQ(settled(view), PictureView::State::loaded);
    const double ratio = view->devicePixelRatioF();
    EXPECT_EQ(view->picture().size(), (QSizeF(80, 40) * ratio).toSize());

    view->resize(45, 45);
    TestSupport::drainEvents();
    EXPECT_EQ(view->picture().size(), (QSizeF(80, 40) * ratio).toSize());
    view->resize(100, 100);
    ASSERT_TRUE(waitUntil([&] { return view->picture().size() == (QSizeF(200, 100) * ratio).toSize(); }));
    view->resize(30, 30);
    TestSupport::drainEvents();
    EXPECT_EQ(view->picture().size(), (QSizeF(200, 100) * ratio).toSize());
    EXPECT_EQ(server.requestsTo(QStringLiteral("/large.png")).size(), 1);
}

} // namespace
