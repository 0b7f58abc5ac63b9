#include "http_double_server.h"
#include "net/picture_downloads.h"
#include "platform/screen_adapter2.h"
#include "support/test_support.h"
#include "support/virtual_timer_service.h"
#include "ui/pictures/image_loader_x.h"
#include "ui/pictures/picture_view.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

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
};

TEST_F(LoaderFixture, aSecondLoadOfOneAddressReadsTheDisk)
{
    const QString url = server.baseUrl() + QStringLiteral("/red.png");
    std::unique_ptr<PictureView> first(loader->loadImage(url, QStringLiteral("placeholder.png")));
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
    std::unique_ptr<PictureView> third(loader->loadImage(url, {}));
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
        std::unique_ptr<PictureView> view(loader->loadImage(server.baseUrl() + path, QStringLiteral("placeholder.png")));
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
    std::unique_ptr<PictureView> again(loader->loadImage(server.baseUrl() + QStringLiteral("/not_found"), {}));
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
        std::unique_ptr<PictureView> view(loader->loadImage(server.baseUrl() + path, QStringLiteral("placeholder.png")));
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
    server.route(QStringLiteral("/drip.png"), [](const RecordedRequest &) {
        HttpDoubleServer::Answer answer;
        answer.contentType = "image/png";
        answer.body = pngOf(Qt::red, {300, 300});
        answer.stall = HttpDoubleServer::Stall::held;
        return answer;
    });
    std::unique_ptr<PictureView> view(loader->loadImage(server.baseUrl() + QStringLiteral("/drip.png"),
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
    std::unique_ptr<PictureView> network(loader->loadImage(url, QStringLiteral("placeholder.png")));
    EXPECT_EQ(settled(network), PictureView::State::loaded);

    std::unique_ptr<PictureView> file(loader->loadImage(placeholderFile, QStringLiteral("placeholder.png")));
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
    delete loader->loadImage(server.baseUrl() + QStringLiteral("/slow.png"), {});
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
    std::unique_ptr<PictureView> view(loader->loadImage(server.baseUrl() + QStringLiteral("/held.png"), {}));
    ASSERT_TRUE(waitUntil([&] { return server.heldAnswers() == 1; }));
    loader.reset();
    EXPECT_TRUE(waitUntil([&] { return server.openConnections() == 0; }));
    EXPECT_TRUE(cacheFiles().isEmpty());
}

} // namespace
