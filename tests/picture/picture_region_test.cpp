#include "picture/picture_region.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

int distance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                     std::abs(qAlpha(a) - qAlpha(b))});
}

// 400 x 200 in four flat quarters, as the format stores it.
QImage quarters(QImage::Format format)
{
    QImage picture(400, 200, QImage::Format_ARGB32);
    QPainter painter(&picture);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(0, 0, 200, 100, QColor(200, 40, 40));
    painter.fillRect(200, 0, 200, 100, QColor(40, 180, 60));
    painter.fillRect(0, 100, 200, 100, QColor(50, 60, 210));
    painter.fillRect(200, 100, 200, 100, QColor(240, 240, 240));
    painter.end();
    if (format == QImage::Format_Indexed8) {
        // The four colours as the palette, so none is dithered.
        const QList<QRgb> palette{qRgb(200, 40, 40), qRgb(40, 180, 60), qRgb(50, 60, 210), qRgb(240, 240, 240)};
        return picture.convertToFormat(format, palette);
    }
    return picture.convertToFormat(format);
}

struct FormatCase {
    const char *name;
    QImage::Format format;
    const char *fileFormat;
    int slack;
};

class PictureRegionFormats : public ::testing::TestWithParam<FormatCase> {
protected:
    QString written(const QImage &picture)
    {
        const QString path = folder.filePath(QStringLiteral("picture"));
        EXPECT_TRUE(picture.save(path, GetParam().fileFormat, 100));
        return path;
    }

    QTemporaryDir folder;
};

// Every kind of picture comes back as its colours, cut at the region and shrunk to the size asked.
TEST_P(PictureRegionFormats, aRegionComesBackCutAndShrunk_withTheColoursItHad)
{
    const FormatCase c = GetParam();
    const QImage source = quarters(c.format);
    const QString path = written(source);
    EXPECT_EQ(PictureRegion::sizeOf(path), QSize(400, 200));

    // The right half of the top quarters and the left of the bottom ones, at half size.
    const QImage part = PictureRegion::read(path, QRect(100, 50, 200, 100), QSize(100, 50));
    ASSERT_EQ(part.size(), QSize(100, 50));
    const QImage reference = source.convertToFormat(QImage::Format_ARGB32);
    EXPECT_LE(distance(part.pixel(20, 10), reference.pixel(140, 70)), c.slack);
    EXPECT_LE(distance(part.pixel(80, 10), reference.pixel(260, 70)), c.slack);
    EXPECT_LE(distance(part.pixel(20, 40), reference.pixel(140, 130)), c.slack);
    EXPECT_LE(distance(part.pixel(80, 40), reference.pixel(260, 130)), c.slack);

    // At its own size, and a size larger than the region keeps the region's.
    EXPECT_EQ(PictureRegion::read(path, QRect(0, 0, 400, 200)).size(), QSize(400, 200));
    EXPECT_EQ(PictureRegion::read(path, QRect(10, 10, 30, 20), QSize(300, 200)).size(), QSize(30, 20));
    // A region reaching past the picture is clamped to it.
    EXPECT_EQ(PictureRegion::read(path, QRect(380, 190, 50, 50)).size(), QSize(20, 10));
}

INSTANTIATE_TEST_SUITE_P(Kinds, PictureRegionFormats,
                         ::testing::Values(FormatCase{"pngRgb", QImage::Format_RGB32, "png", 0},
                                           FormatCase{"pngRgba", QImage::Format_ARGB32, "png", 0},
                                           FormatCase{"pngPalette", QImage::Format_Indexed8, "png", 0},
                                           FormatCase{"pngGrey", QImage::Format_Grayscale8, "png", 0},
                                           FormatCase{"png16Bit", QImage::Format_RGBA64, "png", 1},
                                           FormatCase{"jpeg", QImage::Format_RGB32, "jpg", 8}),
                         [](const auto &info) { return std::string(info.param.name); });

class PictureRegionTest : public ::testing::Test {
protected:
    QString path(const char *name) const { return folder.filePath(QString::fromLatin1(name)); }
    QTemporaryDir folder;
};

TEST_F(PictureRegionTest, shrinkingAveragesThePixels_ratherThanPickingSome)
{
    // One-pixel black and white stripes: a picked pixel is black or white, an average grey.
    QImage stripes(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            stripes.setPixel(x, y, x % 2 ? 0xFFFFFFFF : 0xFF000000);
    ASSERT_TRUE(stripes.save(path("stripes.png")));
    const QImage shrunk = PictureRegion::read(path("stripes.png"), QRect(0, 0, 64, 64), QSize(16, 16));
    ASSERT_EQ(shrunk.size(), QSize(16, 16));
    EXPECT_LE(distance(shrunk.pixel(7, 7), qRgb(128, 128, 128)), 1);
    EXPECT_FALSE(shrunk.hasAlphaChannel());
}

TEST_F(PictureRegionTest, transparentPixelsLendNoColourToTheAverage)
{
    // Transparent red beside opaque blue: the average is half-transparent blue, not purple.
    QImage picture(2, 1, QImage::Format_ARGB32);
    picture.setPixel(0, 0, qRgba(255, 0, 0, 0));
    picture.setPixel(1, 0, qRgba(0, 0, 255, 255));
    ASSERT_TRUE(picture.save(path("edge.png")));
    const QImage shrunk = PictureRegion::read(path("edge.png"), QRect(0, 0, 2, 1), QSize(1, 1));
    ASSERT_EQ(shrunk.format(), QImage::Format_ARGB32);
    const QRgb pixel = shrunk.pixel(0, 0);
    EXPECT_NEAR(qAlpha(pixel), 128, 1);
    EXPECT_LE(qRed(pixel), 2);
    EXPECT_GE(qBlue(pixel), 253);
}

TEST_F(PictureRegionTest, nothingComesBackForAFileThatIsNoPicture_aRegionOutsideIt_orRowsTheFileLacks)
{
    QFile text(path("text.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    EXPECT_TRUE(PictureRegion::read(path("text.png"), QRect(0, 0, 10, 10)).isNull());
    EXPECT_FALSE(PictureRegion::sizeOf(path("missing.png")).isValid());
    EXPECT_TRUE(PictureRegion::read(path("missing.png"), QRect(0, 0, 10, 10)).isNull());

    const QImage source = quarters(QImage::Format_RGB32);
    ASSERT_TRUE(source.save(path("whole.png")));
    EXPECT_TRUE(PictureRegion::read(path("whole.png"), QRect(500, 0, 10, 10)).isNull());

    // A file cut short: a region in the rows it lacks fails cleanly.
    QFile whole(path("whole.png"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    QFile cut(path("cut.png"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(bytes.left(bytes.size() / 2));
    cut.close();
    EXPECT_TRUE(PictureRegion::read(path("cut.png"), QRect(0, 150, 400, 50)).isNull());
}

} // namespace
