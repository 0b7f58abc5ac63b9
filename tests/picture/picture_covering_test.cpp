#include "picture/picture_covering.h"
#include "picture/picture_header.h"
#include "picture/picture_limits.h"
#include "picture/picture_region.h"

#include "hostile_pictures.h"
#include "support/peak_memory.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr qint64 MB = qint64(1) << 20;

// A PNG of `side` px square written a row at a time (the test holds no whole picture): blue with a
// white band across its upper half's middle, in the given colour type, bit depth and interlacing.
bool writePng(const QString &path, int side, int colourType, int depth, bool interlaced)
{
    FILE *file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(side), png_uint_32(side), depth, colourType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[2] = {{20, 40, 200}, {255, 255, 255}};
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_PLTE(png, info, palette, 2);
    png_write_info(png, info);
    const int passes = interlaced ? png_set_interlace_handling(png) : 1;
    const size_t rowBytes = png_get_rowbytes(png, info);
    const int channels = png_get_channels(png, info);
    std::vector<png_byte> blue(rowBytes, 0);
    std::vector<png_byte> white(rowBytes, 0xFF);
    if (colourType == PNG_COLOR_TYPE_RGB || colourType == PNG_COLOR_TYPE_RGB_ALPHA) {
        const int bytes = depth / 8;
        for (size_t x = 0; x + size_t(channels * bytes) <= rowBytes; x += size_t(channels * bytes)) {
            const png_byte rgb[3] = {20, 40, 200};
            for (int c = 0; c < channels; ++c)
                for (int b = 0; b < bytes; ++b)
                    blue[x + size_t(c * bytes + b)] = c < 3 ? rgb[c] : 0xFF;
        }
    }
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < side; ++y)
            png_write_row(png, (y >= side / 4 && y < side / 2 ? white : blue).data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

// The PNG of writePng inside an icon file.
bool writeIcoHoldingPng(const QString &path, int side)
{
    if (!writePng(path, side, PNG_COLOR_TYPE_RGB, 8, false))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray icon = HostilePictures::icoHolding(file.readAll());
    file.close();
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(icon) == icon.size();
}

// The same picture through Qt's writer, for the formats libpng does not write.
bool writeWithQt(const QString &path, int side, const char *format, bool progressive)
{
    QImage picture(side, side, QImage::Format_RGB32);
    picture.fill(QColor(20, 40, 200));
    for (int y = side / 4; y < side / 2; ++y)
        std::fill_n(reinterpret_cast<QRgb *>(picture.scanLine(y)), side, qRgb(255, 255, 255));
    QImageWriter writer(path, format);
    writer.setProgressiveScanWrite(progressive);
    return writer.write(picture);
}

struct Kind {
    const char *name;
    std::function<bool(const QString &path, int side)> write;
    bool decodedWhole;
};

class PictureCoveringKinds : public ::testing::TestWithParam<Kind> {
protected:
    QTemporaryDir folder;
};

// A picture of 4096 px a side shown in a tile of 100 px: every kind comes back at the tile's size
// with its colours. The kinds read a band at a time hold little more than the tile; the others are
// decoded whole, so they are refused where the caller's bound for that is below the whole.
TEST_P(PictureCoveringKinds, aLargePictureIsReadAtTheTilesSize_orRefusedWhereItWouldBeDecodedWhole)
{
    constexpr int side = 4096;
    const Kind &kind = GetParam();
    const QString path = folder.filePath(QStringLiteral("picture"));
    ASSERT_TRUE(kind.write(path, side));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const PictureHeader header = PictureHeader::of(&file);
    EXPECT_EQ(header.size, QSize(side, side));
    EXPECT_EQ(!header.bandwise, kind.decodedWhole);
    EXPECT_EQ(file.pos(), 0) << "the look at the header moved the device";
    file.close();

    QImage tile;
    const qint64 rise = PeakMemory::riseDuring([&] { tile = PictureCovering::read(path, QSize(100, 100), 16 * MB); });
    if (kind.decodedWhole) {
        EXPECT_TRUE(tile.isNull());
        tile = PictureCovering::read(path, QSize(100, 100), qint64(PictureLimits::decodeLimitMb()) * MB);
    } else if (PeakMemory::meaningful) {
        EXPECT_LT(rise, 8 * MB) << "the read held " << rise / MB << " MB";
    }
    ASSERT_EQ(tile.size(), QSize(100, 100));
    const QColor blue = tile.pixelColor(50, 10);
    const QColor white = tile.pixelColor(50, 37);
    EXPECT_NEAR(blue.red(), 20, 8);
    EXPECT_NEAR(blue.blue(), 200, 8);
    EXPECT_GT(white.green(), 240);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, PictureCoveringKinds,
    ::testing::Values(
        Kind{"pngRgb", [](const QString &p, int s) { return writePng(p, s, PNG_COLOR_TYPE_RGB, 8, false); }, false},
        Kind{"pngRgba", [](const QString &p, int s) { return writePng(p, s, PNG_COLOR_TYPE_RGB_ALPHA, 8, false); }, false},
        Kind{"pngPalette", [](const QString &p, int s) { return writePng(p, s, PNG_COLOR_TYPE_PALETTE, 1, false); }, false},
        Kind{"png16Bit", [](const QString &p, int s) { return writePng(p, s, PNG_COLOR_TYPE_RGB, 16, false); }, false},
        Kind{"pngInterlaced", [](const QString &p, int s) { return writePng(p, s, PNG_COLOR_TYPE_RGB, 8, true); }, true},
        Kind{"jpegBaseline", [](const QString &p, int s) { return writeWithQt(p, s, "jpeg", false); }, false},
        Kind{"jpegProgressive", [](const QString &p, int s) { return writeWithQt(p, s, "jpeg", true); }, true},
        Kind{"webp", [](const QString &p, int s) { return writeWithQt(p, s, "webp", false); }, true},
        Kind{"icoHoldingPng", writeIcoHoldingPng, false},
        Kind{"bmp", [](const QString &p, int s) { return writeWithQt(p, s, "bmp", false); }, true}),
    [](const auto &info) { return std::string(info.param.name); });

struct Hostile {
    const char *name;
    QByteArray (*bytes)();
    QSize shown;  // what the picture shows as, at its own size
};

void PrintTo(const Hostile &row, std::ostream *out)
{
    *out << row.name;
}

class PictureCoveringHostile : public ::testing::TestWithParam<Hostile> {};

QByteArray zerosAfterTheLastRow(bool interlaced)
{
    QImage picture(256, 256, QImage::Format_RGB32);
    picture.fill(QColor(30, 90, 200));
    return HostilePictures::pngWithZerosAfterItsRows(picture, interlaced, 256 * MB);
}

// Pictures whose cost hides from a look at what Qt's reader says of them: an icon whose directory
// gives 256 px and which holds a PNG of 8000 px, a PNG whose text chunks inflate to 8 MB each and
// are kept (the loader's hostile tiles have those dropped past libpng's limit, which cost time
// instead), PNGs of a few KB a million pixels long, which cover a tile only at their whole length,
// PNGs whose pixels' stream goes on with 256 MB of zeros after the last row, JPEGs of 50,000
// comments of 200 bytes (10 MB, which Qt's reader kept, walking its list of them from the head for
// each: seconds) before the frame, behind each thing that stops a walk over well-formed segments
// (a stray byte, a comment of length 0, FF 00) and behind a comment of length 0 after a
// progressive JPEG's last scan, and JPEGs of colour profiles of 1 and 66 MB. Each is read
// at a tile's size holding about a tile, its text and its zeros never inflated, its comments and
// its profile not kept. Besides the tile a read holds a few rows of the picture's own width
// (libpng's row and the one before it, the reader's row and the result column of each of its
// pixels): 16 MB for a row of a million pixels, where the whole picture would be 256 MB.
TEST_P(PictureCoveringHostile, aPictureIsReadAtTheTilesSizeHoldingAboutATile)
{
    const Hostile &row = GetParam();
    const QByteArray bytes = row.bytes();
    QImage tile;
    const qint64 rise =
        PeakMemory::riseDuring([&] { tile = PictureCovering::read(bytes, QSize(100, 100), 16 * MB); });
    ASSERT_EQ(tile.size(), PictureCovering::sizeFor(row.shown, QSize(100, 100)));
    EXPECT_LE(tile.sizeInBytes(), PictureCovering::boxesAtMost * 100 * 100 * 4);
    EXPECT_GT(tile.pixelColor(tile.width() / 2, tile.height() / 2).blue(), 190);
    EXPECT_TRUE(tile.textKeys().isEmpty()) << tile.textKeys().join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(tile.colorSpace().iccProfile().size(), 0);
    if (PeakMemory::meaningful) {
        const qint64 rows = 4 * qint64(row.shown.width()) * 4;
        EXPECT_LT(rise, 8 * MB + rows) << "the read held " << rise / MB << " MB";
    }
}

using HostilePictures::SegmentBreach;

constexpr int floodComments = 50000;
constexpr int floodCommentBytes = 200;

INSTANTIATE_TEST_SUITE_P(
    Pictures, PictureCoveringHostile,
    ::testing::Values(
        Hostile{"icoHoldingAnEightThousandPixelPng", HostilePictures::icoHoldingLargePng, {8000, 8000}},
        Hostile{"pngWithTextChunksKeptWhole",
                [] { return HostilePictures::pngWithTextChunks(4, HostilePictures::libpngTextLimitBytes - 10000); },
                {256, 256}},
        Hostile{"pngOfAMillionPixelsBy64", [] { return HostilePictures::bluePng({1000000, 64}); }, {1000000, 64}},
        Hostile{"pngOf64PixelsByAMillion", [] { return HostilePictures::bluePng({64, 1000000}); }, {64, 1000000}},
        Hostile{"pngWithZerosAfterTheLastRow", [] { return zerosAfterTheLastRow(false); }, {256, 256}},
        Hostile{"interlacedPngWithZerosAfterTheLastRow", [] { return zerosAfterTheLastRow(true); }, {256, 256}},
        Hostile{"jpegOfCommentsBeforeItsFrame",
                [] { return HostilePictures::jpegWithSegments(floodComments, 0xFE, floodCommentBytes); }, {64, 48}},
        Hostile{"jpegOfCommentsBehindAStrayByte",
                [] { return HostilePictures::jpegWithCommentsBehind(SegmentBreach::strayByte, floodComments, floodCommentBytes); },
                {64, 48}},
        Hostile{"jpegOfCommentsBehindACommentOfLength0",
                [] { return HostilePictures::jpegWithCommentsBehind(SegmentBreach::emptyComment, floodComments, floodCommentBytes); },
                {64, 48}},
        Hostile{"jpegOfCommentsBehindFF00",
                [] { return HostilePictures::jpegWithCommentsBehind(SegmentBreach::stuffedZero, floodComments, floodCommentBytes); },
                {64, 48}},
        Hostile{"progressiveJpegOfCommentsBehindACommentOfLength0AfterItsScans",
                [] {
                    return HostilePictures::jpegWithCommentsBehind(SegmentBreach::emptyComment, floodComments, floodCommentBytes, true);
                },
                {64, 48}},
        Hostile{"jpegWithAProfileOf1Mb",
                [] { return HostilePictures::jpegWithProfileOf(HostilePictures::jpegWithSegments(0), MB); }, {64, 48}},
        Hostile{"jpegWithAProfileOf66Mb",
                [] { return HostilePictures::jpegWithProfileOf(HostilePictures::jpegWithSegments(0), 66 * 1000 * 1000); },
                {64, 48}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PictureCovering, theSizeCoversTheBoxWithTheAspectKept_isNeverLargerThanThePicture_andHoldsAtMostFourBoxes)
{
    const struct {
        QSize own;
        QSize box;
        QSize expected;
    } cases[] = {
        {{4000, 3000}, {100, 100}, {133, 100}},  // the shorter side meets the box
        {{3000, 4000}, {200, 100}, {200, 266}},
        {{400, 300}, {400, 300}, {400, 300}},    // already the box's size
        {{150, 90}, {100, 100}, {150, 90}},      // a side under the box: the picture as it is
        {{4000, 3000}, {}, {4000, 3000}},        // no box: its own size
        {{4000, 3000}, {0, 100}, {4000, 3000}},
        {{10000, 2}, {100, 100}, {10000, 2}},
        // Four boxes long: as it covers the box. Longer: shrunk further to four boxes' pixels.
        {{400, 100}, {100, 100}, {400, 100}},
        {{4000, 1000}, {100, 100}, {400, 100}},
        {{4100, 1000}, {100, 100}, {404, 99}},
        {{100000, 200}, {100, 100}, {4444, 9}},
        {{1000000, 64}, {110, 110}, {24200, 2}},
        {{64, 1000000}, {110, 110}, {2, 24200}},
        {{1000000, 20}, {110, 110}, {48400, 1}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(PictureCovering::sizeFor(c.own, c.box), c.expected)
            << c.own.width() << "x" << c.own.height() << " in " << c.box.width() << "x" << c.box.height();
    }
}

// A JPEG's Exif orientation turns it; its comments, which Qt's reader would give as the picture's
// text, are not kept.
TEST(PictureCovering, aJpegTurnedByItsExifTagCoversTheBoxAsItShows_withoutItsComments)
{
    // Stored 400 x 200, left half red; tagged to show turned a quarter clockwise: 200 x 400, red on top.
    QImage stored(400, 200, QImage::Format_RGB32);
    stored.fill(Qt::blue);
    for (int y = 0; y < 200; ++y)
        std::fill_n(reinterpret_cast<QRgb *>(stored.scanLine(y)), 200, qRgb(255, 0, 0));
    const QByteArray bytes = HostilePictures::withSegmentsAtStart(
        HostilePictures::encoded(stored, "jpeg", 95),
        HostilePictures::exifOrientationSegment(6) + HostilePictures::jpegSegment(0xFE, "Title: tiles")
            + HostilePictures::jpegSegment(0xFE, "a comment"));

    const QImage shown = PictureCovering::read(bytes, QSize(50, 50), 16 * MB);
    ASSERT_EQ(shown.size(), QSize(50, 100));
    EXPECT_GT(shown.pixelColor(25, 20).red(), 200);
    EXPECT_GT(shown.pixelColor(25, 80).blue(), 200);
    EXPECT_TRUE(shown.textKeys().isEmpty()) << shown.textKeys().join(QStringLiteral(", ")).toStdString();
    const QImage whole = PictureRegion::whole(bytes);
    EXPECT_EQ(whole.size(), QSize(400, 200));
    EXPECT_TRUE(whole.textKeys().isEmpty()) << whole.textKeys().join(QStringLiteral(", ")).toStdString();
}

TEST(PictureCovering, bytesThatAreNoWholePicture_orAPictureOverTheDecodeLimit_giveNothing)
{
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::green);
    const QByteArray small = HostilePictures::encoded(picture, "png");
    ASSERT_FALSE(PictureCovering::read(small, QSize(10, 10), MB).isNull());
    const QByteArray cases[] = {QByteArray(), QByteArray("<html>not a picture</html>"), small.left(small.size() / 2)};
    for (const QByteArray &bytes : cases)
        EXPECT_TRUE(PictureCovering::read(bytes, QSize(10, 10), MB).isNull()) << bytes.size() << " bytes";
    EXPECT_TRUE(PictureCovering::read(QStringLiteral("/nonexistent/picture.png"), QSize(10, 10), MB).isNull());

    // A whole picture of a few hundred KB just past the decode limit, which a read a row at a time
    // could fold down: refused before a row is read, as it would take a worker seconds.
    QTemporaryDir folder;
    const QString past = folder.filePath(QStringLiteral("past.png"));
    ASSERT_TRUE(writePng(past, 8300, PNG_COLOR_TYPE_PALETTE, 1, false));
    ASSERT_GT(qint64(8300) * 8300 * 4, qint64(PictureLimits::decodeLimitMb()) * MB);
    EXPECT_TRUE(PictureCovering::read(past, QSize(10, 10), MB).isNull());
}

} // namespace
