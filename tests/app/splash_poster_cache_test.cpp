// The splash poster's cut is kept between runs: what is read back is what was stored, and only
// for the same window size and the same, unchanged poster.
#include "app/splash_poster_cache.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class SplashPosterCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QImage source(30, 60, QImage::Format_ARGB32);
        source.fill(QColor(10, 200, 30, 255));
        ASSERT_TRUE(source.save(poster, "png"));
        cut = QImage(20, 40, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < cut.height(); ++y)
            for (int x = 0; x < cut.width(); ++x)
                cut.setPixel(x, y, qRgba(x * 10, y * 5, 77, 255));
    }

    QTemporaryDir dir;
    QString poster = dir.filePath(QStringLiteral("bg_poster.png"));
    SplashPosterCache cache{dir.filePath(QStringLiteral("cache"))};
    QImage cut;
};

TEST_F(SplashPosterCacheTest, aStoredCutIsReadBackForTheSameSizeOnly)
{
    EXPECT_FALSE(cache.load(poster, {20, 36}));
    ASSERT_TRUE(cache.store(poster, {20, 36}, cut));
    const std::optional<QImage> back = cache.load(poster, {20, 36});
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, cut);
    EXPECT_FALSE(cache.load(poster, {21, 36}));
    EXPECT_FALSE(cache.load(dir.filePath(QStringLiteral("missing.png")), {20, 36}));
}

TEST_F(SplashPosterCacheTest, aChangedPosterOrADamagedEntryIsNotUsed)
{
    ASSERT_TRUE(cache.store(poster, {20, 36}, cut));
    const QString entry = dir.filePath(QStringLiteral("cache/")) + QDir(dir.filePath(QStringLiteral("cache"))).entryList(QDir::Files).value(0);
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.resize(file.size() - 1);
    file.close();
    EXPECT_FALSE(cache.load(poster, {20, 36})) << "a cut short entry";

    ASSERT_TRUE(cache.store(poster, {20, 36}, cut));
    QFile source(poster);
    ASSERT_TRUE(source.open(QIODevice::Append));
    source.write("more");
    source.close();
    EXPECT_FALSE(cache.load(poster, {20, 36})) << "the poster changed";
}

// The cache lies in the data folder beside the preferences and the secrets: the folder and its
// entries are the user's alone, whatever the process's umask lets through.
TEST_F(SplashPosterCacheTest, theFolderAndItsEntriesAreTheUsersAlone)
{
    ASSERT_TRUE(cache.store(poster, {20, 36}, cut));
    const QString folder = dir.filePath(QStringLiteral("cache"));
    const QString entry = folder + QLatin1Char('/') + QDir(folder).entryList(QDir::Files).value(0);
    constexpr QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(QFile::permissions(folder) & others, QFileDevice::Permissions());
    EXPECT_EQ(QFile::permissions(entry) & others, QFileDevice::Permissions());
    EXPECT_TRUE(QFile::permissions(entry) & QFileDevice::ReadOwner);
    EXPECT_TRUE(cache.load(poster, {20, 36}));
}

} // namespace
