#include "picture/picture_region.h"

#include "hostile_pictures.h"
#include "support/peak_memory.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <zlib.h>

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

// Odd sides, so that interlaced passes end inside their blocks, and no two neighbours alike: 16
// bits a channel that are no multiple of 257, alpha over its whole range where the format has it,
// and a Display P3 profile.
QImage varied(QImage::Format format)
{
    QImage picture(61, 37, QImage::Format_RGBA64);
    for (int y = 0; y < picture.height(); ++y) {
        auto *line = reinterpret_cast<QRgba64 *>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            line[x] = QRgba64::fromRgba64(quint16(x * 1091 + y * 37), quint16(y * 1777 + x * 13),
                                          quint16((x ^ y) * 997), quint16(65535 - (x * 389 + y * 1013) % 65536));
    }
    picture.setColorSpace(QColorSpace::DisplayP3);
    return picture.convertToFormat(format);
}

// Where two pictures of the same size first differ in a pixel's colour (all 16 bits of each
// channel), or nothing when they do not.
std::string firstDifference(const QImage &picture, const QImage &expected)
{
    if (picture.size() != expected.size())
        return "the sizes differ";
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgba64 got = picture.pixelColor(x, y).rgba64();
            const QRgba64 want = expected.pixelColor(x, y).rgba64();
            if (got != want)
                return "(" + std::to_string(x) + ", " + std::to_string(y) + "): " + std::to_string(quint64(got))
                    + " for " + std::to_string(quint64(want));
        }
    }
    return {};
}

struct FormatCase {
    const char *name;
    QImage::Format format;
    const char *fileFormat;
    int slack;
    bool interlaced = false;
};

class PictureRegionFormats : public ::testing::TestWithParam<FormatCase> {
protected:
    QString written(const QImage &picture)
    {
        const QString path = folder.filePath(QStringLiteral("picture"));
        if (GetParam().interlaced) {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(HostilePictures::interlacedPng(picture));
        } else {
            EXPECT_TRUE(picture.save(path, GetParam().fileFormat, 100));
        }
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

// At its own size a picture reads as Qt's reader gives it, pixel for pixel: 16 bits a channel
// rounded to 8 as Qt rounds them, translucent pixels with their own colours. Read as stored, it
// keeps what Qt's reader keeps besides: its colour profile, and its 16 bits a channel.
TEST_P(PictureRegionFormats, atItsOwnSize_aPictureIsQtsReadersPixelForPixel_andStoredKeepsItsDepthAndProfile)
{
    const QString path = written(varied(GetParam().format));
    const QImage qt(path);
    ASSERT_FALSE(qt.isNull());
    const QRect whole(QPoint(0, 0), qt.size());

    EXPECT_EQ(firstDifference(PictureRegion::read(path, whole), qt.convertToFormat(QImage::Format_ARGB32)), "");
    const QImage stored = PictureRegion::stored(path, whole);
    EXPECT_EQ(firstDifference(stored, qt), "");
    EXPECT_EQ(stored.depth() == 64, qt.depth() == 64);
    EXPECT_EQ(stored.colorSpace(), qt.colorSpace());
    // The RGB profile does not go into a grey PNG.
    EXPECT_EQ(stored.colorSpace().isValid(), GetParam().format != QImage::Format_Grayscale8);
    // A part of it, and the same from the bytes.
    EXPECT_EQ(firstDifference(PictureRegion::stored(path, QRect(7, 5, 30, 20)), qt.copy(7, 5, 30, 20)), "");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(firstDifference(PictureRegion::stored(file.readAll()), qt), "");
}

INSTANTIATE_TEST_SUITE_P(Kinds, PictureRegionFormats,
                         ::testing::Values(FormatCase{"pngRgb", QImage::Format_RGB32, "png", 0},
                                           FormatCase{"pngRgba", QImage::Format_ARGB32, "png", 0},
                                           FormatCase{"pngPalette", QImage::Format_Indexed8, "png", 0},
                                           FormatCase{"pngGrey", QImage::Format_Grayscale8, "png", 0},
                                           FormatCase{"png16Bit", QImage::Format_RGBA64, "png", 1},
                                           FormatCase{"png16BitOpaque", QImage::Format_RGBX64, "png", 1},
                                           FormatCase{"pngInterlaced", QImage::Format_ARGB32, "png", 0, true},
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

// A buffer that counts what is read from it: how far into a file a read went.
class CountingBuffer : public QBuffer {
public:
    qint64 taken = 0;

protected:
    qint64 readData(char *data, qint64 size) override
    {
        const qint64 read = QBuffer::readData(data, size);
        taken += std::max<qint64>(read, 0);
        return read;
    }
};

// A PNG whose compressed pixels go on after the last row with 64 MB of zeros (64 KB of file):
// plain and interlaced, at sizes whose passes end inside their blocks, read whole or shrunk, it
// gives its pixels, and the read takes no more of the file than its rows and a KB or two.
TEST_F(PictureRegionTest, zerosAfterThePixelsLastRow_areNeitherReadNorInflated)
{
    for (const QSize size : {QSize(1, 1), QSize(3, 2), QSize(2, 5), QSize(9, 7), QSize(64, 64)}) {
        QImage picture(size, QImage::Format_ARGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                picture.setPixel(x, y, qRgba(x * 4, y * 4, 255 - x, 128 + y));
        for (const bool interlaced : {false, true}) {
            const QByteArray bytes = HostilePictures::pngWithZerosAfterItsRows(picture, interlaced, qint64(64) << 20);
            const qint64 rowsEnd = HostilePictures::pngWithZerosAfterItsRows(picture, interlaced, 0).size();
            for (const QSize shown : {size, (size / 2).expandedTo(QSize(1, 1))}) {
                SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height())
                             + (interlaced ? ", interlaced" : "") + ", shown at " + std::to_string(shown.width()));
                CountingBuffer file;
                file.setData(bytes);
                ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
                const QImage read = PictureRegion::read(&file, picture.rect(), shown);
                ASSERT_EQ(read.size(), shown);
                if (shown == size) {
                    EXPECT_EQ(firstDifference(read, picture), "");
                }
                EXPECT_LE(file.taken, rowsEnd + 2048) << "of a file of " << bytes.size();
            }
        }
    }
}

// Decoded straight into the result: an interlaced picture read whole holds the result and little
// else, no second picture of its rows.
TEST_F(PictureRegionTest, anInterlacedPictureReadWhole_holdsLittleMoreThanItself)
{
    QImage picture(2048, 2048, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            line[x] = qRgba(x & 0xFF, y & 0xFF, (x ^ y) & 0xFF, 0xC0);
    }
    const QByteArray bytes = HostilePictures::interlacedPng(picture);
    const qint64 pictureBytes = qint64(picture.sizeInBytes());
    picture = QImage();
    QImage read;
    const qint64 rise = PeakMemory::riseDuring([&] { read = PictureRegion::whole(bytes); });
    ASSERT_EQ(read.size(), QSize(2048, 2048));
    if (PeakMemory::meaningful) {
        EXPECT_LT(rise, pictureBytes * 5 / 4) << "the read held " << (rise >> 20) << " MB";
    }
}

// At its own size a palette picture keeps its palette, as Qt's reader does: a byte a pixel, its
// translucent entries too, whole, in a part and as stored. Shrunk, its pixels are averaged.
TEST_F(PictureRegionTest, aPalettePictureAtItsOwnSize_keepsItsPalette)
{
    QImage picture(61, 37, QImage::Format_Indexed8);
    QList<QRgb> palette;
    for (int i = 0; i < 200; ++i)
        palette.append(qRgba(i, 255 - i, (i * 3) & 0xFF, i < 100 ? 255 : i));
    picture.setColorTable(palette);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, uint((x * 7 + y * 13) % 200));
    ASSERT_TRUE(picture.save(path("palette.png")));
    const QImage qt(path("palette.png"));
    ASSERT_EQ(qt.format(), QImage::Format_Indexed8);

    const QRect part(3, 2, 50, 30);
    struct Read {
        const char *name;
        QImage picture;
        QImage expected;
    };
    for (const Read &r : {Read{"whole", PictureRegion::whole(path("palette.png")), qt},
                          Read{"a part", PictureRegion::read(path("palette.png"), part), qt.copy(part)},
                          Read{"stored", PictureRegion::stored(path("palette.png"), part), qt.copy(part)}}) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.picture.format(), QImage::Format_Indexed8);
        EXPECT_EQ(firstDifference(r.picture, r.expected), "");
    }
    const QImage shrunk = PictureRegion::read(path("palette.png"), picture.rect(), QSize(30, 18));
    ASSERT_EQ(shrunk.size(), QSize(30, 18));
    EXPECT_EQ(shrunk.format(), QImage::Format_ARGB32);
}

// A PNG chunk: its length, its type, `data` and its checksum.
QByteArray pngChunk(const char *type, const QByteArray &data)
{
    QByteArray chunk;
    const auto bigEndian = [&chunk](quint32 value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            chunk.append(char((value >> shift) & 0xFF));
    };
    bigEndian(quint32(data.size()));
    const QByteArray typed = QByteArray(type) + data;
    chunk.append(typed);
    bigEndian(quint32(crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size()))));
    return chunk;
}

// A PNG of 64 x 64 px of `colourType` at `bitDepth`, its pixels stored uncompressed a row to a
// block, so that where each row lies in the file is known: `lastRowAt` and `lastRowEnd` tell the
// bytes of the last row's block. Every pixel differs from its neighbours; a palette PNG has 256
// entries, some translucent.
QByteArray rowBlockPng(int colourType, int bitDepth, qsizetype &lastRowAt, qsizetype &lastRowEnd)
{
    constexpr int side = 64;
    const int channels = colourType == 0 || colourType == 3 ? 1 : colourType == 2 ? 3 : colourType == 4 ? 2 : 4;
    const int rowBytes = (side * channels * bitDepth + 7) / 8;
    QByteArray header(13, '\0');
    header[3] = side;
    header[7] = side;
    header[8] = char(bitDepth);
    header[9] = char(colourType);
    QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header);
    if (colourType == 3) {
        QByteArray palette;
        QByteArray alphas;
        for (int i = 0; i < 256; ++i) {
            palette.append(char(i)).append(char(255 - i)).append(char(i * 7));
            alphas.append(char(i < 128 ? 255 : i));
        }
        png += pngChunk("PLTE", palette) + pngChunk("tRNS", alphas);
    }
    QByteArray stream("\x78\x01", 2);
    QByteArray raw;
    for (int y = 0; y < side; ++y) {
        QByteArray row(1, '\0');  // no filter
        for (int i = 0; i < rowBytes; ++i)
            row.append(char((i * 13 + y * 29 + (i * y) / 7) & 0xFF));
        raw += row;
        // One stored block a row, the last one final.
        const quint16 length = quint16(row.size());
        stream.append(char(y == side - 1 ? 1 : 0));
        stream.append(char(length & 0xFF)).append(char(length >> 8));
        stream.append(char(~length & 0xFF)).append(char((~length >> 8) & 0xFF));
        if (y == side - 1)
            lastRowAt = stream.size() - 5;
        stream += row;
    }
    const uLong sum = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef *>(raw.constData()), uInt(raw.size()));
    const qsizetype idatAt = png.size() + 8;
    for (int shift = 24; shift >= 0; shift -= 8)
        stream.append(char((sum >> shift) & 0xFF));
    lastRowEnd = idatAt + stream.size() - 4;
    lastRowAt += idatAt;
    return png + pngChunk("IDAT", stream) + pngChunk("IEND", {});
}

// libpng takes the compressed pixels a buffer at a time, past the row it decodes: a file cut
// anywhere in its last row still gives every row above it, shrunk or not, and only a region that
// reaches the last row comes back null.
TEST_F(PictureRegionTest, aFileCutInItsLastRow_givesEveryRowAboveIt)
{
    struct Case {
        const char *name;
        int colourType;
        int bitDepth;
    };
    const std::vector<Case> cases{
        {"grey, 1 bit", 0, 1},          {"grey", 0, 8},
        {"grey, 16 bits", 0, 16},       {"RGB", 2, 8},
        {"RGB, 16 bits", 2, 16},        {"palette, 4 bits", 3, 4},
        {"palette", 3, 8},              {"grey and alpha", 4, 8},
        {"grey and alpha, 16 bits", 4, 16}, {"RGBA", 6, 8},
        {"RGBA, 16 bits", 6, 16},
    };
    const QRect above(0, 0, 64, 63);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        qsizetype rowAt = 0;
        qsizetype rowEnd = 0;
        const QByteArray whole = rowBlockPng(c.colourType, c.bitDepth, rowAt, rowEnd);
        const QImage expected = PictureRegion::read(whole, above);
        const QImage expectedShrunk = PictureRegion::read(whole, above, QSize(32, 21));
        ASSERT_FALSE(expected.isNull());
        ASSERT_FALSE(expectedShrunk.isNull());
        for (qsizetype cut = rowAt; cut <= rowEnd; ++cut) {
            SCOPED_TRACE("cut at " + std::to_string(cut) + " of " + std::to_string(whole.size()));
            const QByteArray bytes = whole.left(cut);
            ASSERT_EQ(firstDifference(PictureRegion::read(bytes, above), expected), "");
            ASSERT_EQ(firstDifference(PictureRegion::read(bytes, above, QSize(32, 21)), expectedShrunk), "");
            // The whole picture once the last row's pixels are all in the file.
            ASSERT_EQ(PictureRegion::whole(bytes).isNull(), cut < rowEnd);
        }
    }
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

// Headers of the largest sides their formats name (2^31 - 1 px): the whole picture's bytes pass
// what 64 bits hold, and such a picture is past the decode limit like any other too large.
TEST_F(PictureRegionTest, aPictureOfTheLargestSidesAHeaderNames_isPastTheDecodeLimit)
{
    const auto big = [](quint32 value) {
        QByteArray bytes(4, '\0');
        qToBigEndian(value, bytes.data());
        return bytes;
    };
    const auto little = [](quint32 value) {
        QByteArray bytes(4, '\0');
        qToLittleEndian(value, bytes.data());
        return bytes;
    };
    constexpr quint32 side = 0x7FFFFFFF;
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + big(13) + "IHDR" + big(side) + big(side)
        + QByteArray::fromHex("0806000000") + big(0);
    QByteArray bmp = HostilePictures::encoded(QImage(8, 8, QImage::Format_RGB32), "bmp");
    bmp.replace(18, 8, little(side) + little(side));
    for (const auto &[name, bytes] : {std::pair{"huge.png", png}, std::pair{"huge.bmp", bmp}}) {
        SCOPED_TRACE(name);
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        ASSERT_EQ(PictureRegion::sizeOf(path(name)), QSize(int(side), int(side)));
        EXPECT_FALSE(PictureRegion::readable(path(name)));
        EXPECT_TRUE(PictureRegion::read(path(name), QRect(0, 0, 1, 1)).isNull());
    }
}

// A read of a part says whether it went through the whole picture: libpng and libjpeg stop at the
// part's last row, so a part above the picture's last row is not whole, though the file is; one
// that reaches it is, the rows above it having been decoded or passed through on the way.
TEST_F(PictureRegionTest, aPartIsToldWholeOnlyWhereItsReaderWentDownToThePicturesLastRow)
{
    const QImage picture = varied(QImage::Format_RGB32);
    const QRect all = picture.rect();
    const QRect top(0, 0, all.width(), all.height() / 2);
    const QRect bottomRight(all.width() / 2, all.height() / 2, all.width() - all.width() / 2, all.height() - all.height() / 2);
    const QByteArray png = HostilePictures::encoded(picture, "png");
    const QByteArray interlaced = HostilePictures::interlacedPng(picture);
    const QByteArray jpeg = HostilePictures::encoded(picture, "jpeg", 90);
    const struct {
        const char *what;
        const QByteArray &bytes;
        QRect region;
        QSize size;
        bool whole;
    } cases[] = {
        {"a PNG, its top half", png, top, {}, false},
        {"a PNG, its top half shrunk", png, top, top.size() / 4, false},
        {"a PNG, its lower right quarter", png, bottomRight, {}, true},
        {"an interlaced PNG, its top half", interlaced, top, {}, false},
        {"an interlaced PNG, its lower right quarter", interlaced, bottomRight, {}, true},
        {"a JPEG, its top half", jpeg, top, {}, false},
        {"a JPEG, its top half at an eighth", jpeg, top, top.size() / 8, false},
        {"a JPEG, its lower right quarter", jpeg, bottomRight, {}, true},
        {"a JPEG, whole at an eighth", jpeg, all, all.size() / 8, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QBuffer buffer;
        buffer.setData(c.bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        const PictureRead read = PictureRegion::readTellingWhole(&buffer, c.region, c.size);
        ASSERT_FALSE(read.picture.isNull());
        EXPECT_EQ(read.whole, c.whole);
    }
}

// Qt's BMP reader leaves the rows a file cut short lacks as the memory it allocated held them, no
// two reads alike: such a BMP gives nothing, as a PNG cut above the region's last row does, while
// one read to its end comes back as it is.
TEST_F(PictureRegionTest, aBmpCutShort_givesNothingRatherThanTheRowsItLacks)
{
    QImage picture(40, 24, QImage::Format_RGB32);
    picture.fill(QColor(30, 90, 200));
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"24 bits", HostilePictures::encoded(picture, "bmp")},
        {"a palette", HostilePictures::encoded(picture.convertToFormat(QImage::Format_Indexed8), "bmp")},
        {"runs of 8 bits", HostilePictures::runLengthBmp(false)},
        {"runs of 4 bits", HostilePictures::runLengthBmp(true)},
    };
    EXPECT_EQ(PictureRegion::whole(cases[0].bytes), picture);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(PictureRegion::whole(c.bytes).isNull());
        // The file header gives where the rows start.
        const auto rowsAt = qsizetype(qFromLittleEndian<quint32>(c.bytes.constData() + 10));
        for (qsizetype size = rowsAt; size < c.bytes.size(); ++size) {
            ASSERT_TRUE(PictureRegion::whole(c.bytes.left(size)).isNull()) << "cut at " << size << " of " << c.bytes.size();
            ASSERT_TRUE(PictureRegion::read(c.bytes.left(size), QRect(0, 0, 8, 1), QSize(4, 1)).isNull());
        }
    }
}

} // namespace
