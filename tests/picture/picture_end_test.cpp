// Whether a picture file goes on to the end of its coded picture: every format a user picks a
// picture in, whole and cut anywhere, and thousands of damaged files (seeded, so every run walks
// the same ones), which the sanitizer pass walks under AddressSanitizer and
// UndefinedBehaviorSanitizer.
#include "picture/picture_end.h"

#include "hostile_pictures.h"
#include "support/byte_mutator.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

bool reachesEnd(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return PictureEnd::reached(&buffer);
}

QByteArray littleEndian(quint32 value, int width)
{
    QByteArray bytes;
    for (int i = 0; i < width; ++i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
    return bytes;
}

// A BMP of 8 x 2 px coded in runs (8 or 4 bits a pixel; Qt writes none): a run, a piece of pixels
// as they are, and the ends of the rows and of the picture.
QByteArray runLengthBmp(bool fourBits)
{
    const QByteArray codes = fourBits ? QByteArray::fromHex("0412" "0004" "3456" "0000" "0812" "0001")
                                      : QByteArray::fromHex("0401" "0004" "02030405" "0000" "0806" "0001");
    const int colours = fourBits ? 16 : 256;
    const qint64 rowsAt = 14 + 40 + 4 * colours;
    QByteArray bmp = "BM" + littleEndian(quint32(rowsAt + codes.size()), 4) + littleEndian(0, 4)
        + littleEndian(quint32(rowsAt), 4);
    bmp += littleEndian(40, 4) + littleEndian(8, 4) + littleEndian(2, 4) + littleEndian(1, 2)
        + littleEndian(fourBits ? 4 : 8, 2) + littleEndian(fourBits ? 2 : 1, 4) + littleEndian(quint32(codes.size()), 4)
        + littleEndian(2835, 4) + littleEndian(2835, 4) + littleEndian(quint32(colours), 4) + littleEndian(0, 4);
    for (int i = 0; i < colours; ++i)
        bmp += littleEndian(quint32(i * 0x010101 * (fourBits ? 16 : 1)), 4);
    return bmp + codes;
}

// Colours that differ from pixel to pixel, so that coded rows take most of a file.
QImage shadedPicture()
{
    QImage picture(40, 24, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgba(x * 6, y * 10, 255 - x * 6, 128 + y * 5));
    return picture;
}

// Whole files of every kind the walk tells apart.
QList<QByteArray> wholeFiles()
{
    const QImage picture = shadedPicture();
    const QImage opaque = picture.convertToFormat(QImage::Format_RGB32);
    using HostilePictures::JpegCoding;
    JpegCoding restarts;
    restarts.restartRows = 1;
    JpegCoding progressive;
    progressive.progressive = true;
    progressive.scanLevels = 1;
    return {HostilePictures::encoded(picture, "png"),
            HostilePictures::interlacedPng(picture),
            HostilePictures::encoded(opaque, "jpeg", 80),
            HostilePictures::encoded(opaque, "jpeg", 80, true),
            HostilePictures::jpegCoded(opaque, restarts),
            HostilePictures::jpegCoded(opaque, progressive),
            HostilePictures::withSegmentsAtStart(HostilePictures::encoded(opaque, "jpeg", 80),
                                                 HostilePictures::exifOrientationSegment(6)
                                                     + HostilePictures::jpegSegment(0xFE, "\xFF\xD9 in a comment")),
            HostilePictures::jpegWithSegments(3, 0xFE, 8, true),
            HostilePictures::encoded(opaque, "webp", 80),
            HostilePictures::encoded(picture, "webp", 100),
            HostilePictures::encoded(opaque, "bmp"),
            HostilePictures::encoded(picture, "bmp"),
            HostilePictures::encoded(opaque.convertToFormat(QImage::Format_Indexed8), "bmp"),
            runLengthBmp(false),
            runLengthBmp(true)};
}

} // namespace

// A whole file reaches its end, through a file on disk too, and bytes after that end (a camera's
// trailer) change nothing; a file cut anywhere before it, in its header or inside its coded
// pixels, does not. The walk leaves the device where it found it.
TEST(PictureEnd, aWholeFileReachesItsEnd_andEveryCutOfItDoesNot)
{
    for (const QByteArray &whole : wholeFiles()) {
        SCOPED_TRACE(ByteMutator::shown(whole));
        EXPECT_TRUE(reachesEnd(whole));
        EXPECT_TRUE(reachesEnd(whole + QByteArray(100, '\xFF') + "trailer"));
        for (qsizetype size = 0; size < whole.size(); ++size) {
            ASSERT_FALSE(reachesEnd(whole.left(size))) << "cut at " << size << " of " << whole.size();
        }
        QBuffer buffer;
        buffer.setData("xx" + whole);
        buffer.open(QIODevice::ReadOnly);
        buffer.seek(2);
        EXPECT_TRUE(PictureEnd::reached(&buffer));
        EXPECT_EQ(buffer.pos(), 2);
    }
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("picture.jpg"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(wholeFiles().at(2));
    file.close();
    EXPECT_TRUE(PictureEnd::reached(path));
    EXPECT_FALSE(PictureEnd::reached(folder.filePath(QStringLiteral("none.jpg"))));
}

// What is no picture in the formats a user picks, or names no end it can reach: nothing.
TEST(PictureEnd, otherBytes_andPicturesWithoutTheirEnd_reachNone)
{
    const QByteArray jpeg = HostilePictures::encoded(shadedPicture().convertToFormat(QImage::Format_RGB32), "jpeg", 80);
    const QByteArray scan = QByteArray::fromHex("ffda");
    const QByteArray bmp = HostilePictures::encoded(shadedPicture(), "bmp");
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"a text", "not a picture at all"},
        {"a GIF", QByteArray::fromHex("47494638396101000100800000000000ffffff2c00000000010001000002024401003b")},
        {"a JPEG whose end marker comes before any scan", jpeg.left(jpeg.indexOf(scan)) + QByteArray::fromHex("ffd9")},
        {"a JPEG segment longer than the file", QByteArray::fromHex("ffd8ffe1ffff0000")},
        {"a JPEG segment of a length under its own", QByteArray::fromHex("ffd8fffe0001ffd9")},
        {"a WebP whose RIFF length passes the file", QByteArray("RIFF\xff\xff\xff\x7fWEBPVP8 ", 16)},
        {"a BMP of no width", QByteArray(bmp).replace(18, 4, littleEndian(0, 4))},
        {"a BMP of rows past any file", QByteArray(bmp).replace(18, 8, littleEndian(0x7FFFFFFF, 4) + littleEndian(0x7FFFFFFF, 4))},
        {"a BMP coded in a way no reader reads", QByteArray(bmp).replace(30, 4, littleEndian(4, 4))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(reachesEnd(c.bytes));
    }
}

// Damaged files: each walk ends, with either answer, leaves the device where it was, and one that
// reached its end still does with more bytes after it.
TEST(PictureEndFuzz, damagedFiles_areWalkedToAnAnswer)
{
    ByteMutator mutator(20261218, {QByteArray::fromHex("ffd9"), QByteArray::fromHex("ffda000c"), QByteArray::fromHex("ff00"),
                                   QByteArray::fromHex("ffd0"), QByteArray::fromHex("ffff"), QByteArray::fromHex("0001"),
                                   QByteArray::fromHex("0000"), QByteArray::fromHex("00ff"), QByteArray::fromHex("ffffffff"),
                                   QByteArray::fromHex("7fffffff"), "IEND", "IDAT", "RIFF", "WEBP", "BM"});
    const QList<QByteArray> seeds = wholeFiles();
    for (int round = 0; round < 20000; ++round) {
        QByteArray input = seeds.at(mutator.below(seeds.size()));
        for (qsizetype again = mutator.below(3); again >= 0; --again)
            input = mutator.mutate(input);
        SCOPED_TRACE("round " + std::to_string(round) + ": " + ByteMutator::shown(input));
        QBuffer buffer;
        buffer.setData(input);
        buffer.open(QIODevice::ReadOnly);
        const bool ends = PictureEnd::reached(&buffer);
        ASSERT_EQ(buffer.pos(), 0);
        if (ends) {
            ASSERT_TRUE(reachesEnd(input + "after the end"));
        }
    }
}
