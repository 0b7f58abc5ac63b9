// Thousands of damaged pictures through the read of the pictures the window shows from outside
// (a CDN's tiles, pictures a user picked), seeded so that every run reads the same inputs. Each is
// read at the size asked or refused; none may crash the read, take it past its limits, or move a
// device it only looked at. The sanitizer pass runs this under AddressSanitizer and
// UndefinedBehaviorSanitizer.
#include "picture/picture_covering.h"
#include "picture/picture_header.h"
#include "picture/picture_limits.h"
#include "picture/picture_read.h"
#include "picture/picture_region.h"

#include "hostile_pictures.h"
#include "support/byte_mutator.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImage>
#include <QImageReader>
#include <QLoggingCategory>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

constexpr qint64 wholeLimit = 64 * 1024;

// Colours and alpha that differ from pixel to pixel, so that coded rows take most of a file.
QImage shadedColours()
{
    QImage colours(40, 24, QImage::Format_ARGB32);
    for (int y = 0; y < colours.height(); ++y)
        for (int x = 0; x < colours.width(); ++x)
            colours.setPixel(x, y, qRgba(x * 6, y * 10, 255 - x * 6, 128 + y * 5));
    return colours;
}

// Small pictures of every kind the read tells apart: PNG in each colour type, interlaced, with
// text chunks, with a colour profile, and with zeros after the last row in its pixels' stream,
// icons holding a PNG or a bitmap, JPEG baseline, progressive and turned by its tag, and the
// formats Qt decodes whole.
QList<QByteArray> pictureSeeds()
{
    const QImage colours = shadedColours();
    const QImage opaque = colours.convertToFormat(QImage::Format_RGB32);
    QImage described = opaque;
    // Qt's writer keeps a short text as tEXt, a long one as zTXt.
    described.setText(QStringLiteral("Title"), QStringLiteral("tiles"));
    described.setText(QStringLiteral("Comment"), QString(200, QLatin1Char('a')));
    QImage profiled = colours.convertToFormat(QImage::Format_RGBA64);
    profiled.setColorSpace(QColorSpace::DisplayP3);
    return {HostilePictures::encoded(colours, "png"),
            HostilePictures::encoded(profiled, "png"),
            HostilePictures::interlacedPng(profiled),
            HostilePictures::pngWithZerosAfterItsRows(colours, false, 2 << 20),
            HostilePictures::pngWithZerosAfterItsRows(colours, true, 2 << 20),
            HostilePictures::encoded(described, "png"),
            HostilePictures::interlacedPng(colours),
            HostilePictures::icoHolding(HostilePictures::encoded(colours, "png")),
            HostilePictures::icoHolding(HostilePictures::interlacedPng(opaque)),
            HostilePictures::encoded(colours.scaled(16, 16), "ico"),
            HostilePictures::encoded(opaque, "webp", 80),
            HostilePictures::encoded(colours, "webp", 100),
            HostilePictures::encoded(opaque, "png"),
            HostilePictures::encoded(opaque.convertToFormat(QImage::Format_Indexed8), "png"),
            HostilePictures::encoded(opaque.convertToFormat(QImage::Format_Grayscale8), "png"),
            HostilePictures::encoded(colours.convertToFormat(QImage::Format_RGBA64), "png"),
            HostilePictures::encoded(opaque, "jpeg", 80),
            HostilePictures::encoded(opaque, "jpeg", 80, true),
            HostilePictures::encoded(opaque, "jpeg", 80, false, QImageIOHandler::TransformationRotate90),
            HostilePictures::encoded(opaque, "bmp"),
            // Qt writes no GIF: one of a single pixel.
            QByteArray::fromHex("47494638396101000100800000000000ffffff2c00000000010001000002024401003b")};
}

// A small opaque picture of colours that differ from pixel to pixel, for the JPEG seeds.
QImage opaqueColours()
{
    QImage colours(40, 24, QImage::Format_RGB32);
    for (int y = 0; y < colours.height(); ++y)
        for (int x = 0; x < colours.width(); ++x)
            colours.setPixel(x, y, qRgb(x * 6, y * 10, 255 - x * 6));
    return colours;
}

// JPEGs with the segments a JPEG carries besides its coding, each of which Qt's reader would keep:
// its orientation, comments, XMP, a colour profile, and Photoshop's; before the frame, between the
// frame and the scan, and between the scans.
QList<QByteArray> segmentedJpegSeeds()
{
    const QImage colours = opaqueColours();
    const QByteArray segments = HostilePictures::exifOrientationSegment(6)
        + HostilePictures::jpegSegment(0xFE, "Title: tiles")
        + HostilePictures::jpegSegment(0xE1, QByteArray("http://ns.adobe.com/xap/1.0/\0<x/>", 33))
        + HostilePictures::jpegSegment(0xE2, QByteArray("ICC_PROFILE\0\x01\x01", 14) + QByteArray(150, 'p'))
        + HostilePictures::jpegSegment(0xED, QByteArray("Photoshop 3.0\0", 14));
    QByteArray progressive = HostilePictures::encoded(colours, "jpeg", 80, true);
    const QByteArray scan("\xFF\xDA", 2);
    progressive.insert(progressive.indexOf(scan, progressive.indexOf(scan) + 2), segments);
    progressive.insert(progressive.indexOf(scan), HostilePictures::jpegSegment(0xFE, "before the scan"));
    return {HostilePictures::withSegmentsAtStart(HostilePictures::encoded(colours, "jpeg", 80), segments),
            HostilePictures::withSegmentsAtStart(progressive, segments)};
}

// JPEGs in every coding the reader tells apart: samplings, restart markers, grey, CMYK and YCCK
// (Adobe's), progressive and a progression of hundreds of scans.
QList<QByteArray> codedJpegSeeds()
{
    const QImage colours = opaqueColours();
    using HostilePictures::JpegCoding;
    const auto coding = [](JpegCoding::Colours colours, int h, int v, int restartRows, bool progressive, int scanLevels) {
        JpegCoding c;
        c.colours = colours;
        c.hSampling = h;
        c.vSampling = v;
        c.restartRows = restartRows;
        c.progressive = progressive;
        c.scanLevels = scanLevels;
        return c;
    };
    return {HostilePictures::jpegCoded(colours, coding(JpegCoding::Colours::ycc, 2, 1, 1, false, 0)),
            HostilePictures::jpegCoded(colours, coding(JpegCoding::Colours::ycc, 1, 1, 0, true, 0)),
            HostilePictures::jpegCoded(colours, coding(JpegCoding::Colours::grey, 1, 1, 2, false, 0)),
            HostilePictures::jpegCoded(colours, coding(JpegCoding::Colours::cmyk, 1, 1, 0, false, 0)),
            HostilePictures::jpegCoded(colours, coding(JpegCoding::Colours::ycck, 2, 2, 1, true, 0)),
            HostilePictures::jpegCoded(colours, coding(JpegCoding::Colours::ycc, 2, 2, 0, true, 1))};
}

QList<QByteArray> segmentTokens()
{
    return {QByteArray::fromHex("fffe0002"), QByteArray::fromHex("ffe1"), QByteArray::fromHex("ffe2"),
            QByteArray::fromHex("ffe0"), QByteArray::fromHex("ffee"), QByteArray::fromHex("ffda"),
            QByteArray::fromHex("ffc0"), QByteArray::fromHex("ffd9"), QByteArray::fromHex("ffffffff"),
            QByteArray("Exif\0\0", 6), QByteArray("ICC_PROFILE\0", 12), QByteArray::fromHex("0112"),
            QByteArray::fromHex("0006"), QByteArray::fromHex("4d4d002a"), QByteArray::fromHex("49492a00")};
}

// Bytes that mean something to the read: PNG chunk types and the interlace flag, sizes at and past
// the limits, JPEG markers (frames of each kind, a scan, lengths too short and too long).
QList<QByteArray> pictureTokens()
{
    QList<QByteArray> tokens = {"IHDR", "IDAT", "IEND", "PLTE", "tRNS", "eXIf", "zTXt", "iTXt", "tEXt", "iCCP", "sRGB",
                                "VP8X", "VP8L", "VP8 ", QByteArray("\0\0\1\0", 4), QByteArray(1, '\x01'),
                                QByteArray::fromHex("00002000"), QByteArray::fromHex("00010000"),
                                QByteArray::fromHex("ffffffff"), QByteArray::fromHex("00000000"),
                                QByteArray::fromHex("ffd8"), QByteArray::fromHex("ffc0"), QByteArray::fromHex("ffc1"),
                                QByteArray::fromHex("ffc2"), QByteArray::fromHex("ffc4"), QByteArray::fromHex("ffda"),
                                QByteArray::fromHex("ffd9"), QByteArray::fromHex("ffe1ffff"),
                                QByteArray::fromHex("ffe10001"), QByteArray::fromHex("ffffffffff")};
    return tokens;
}

// A damaged PNG's chunk checksums made right again, so that the read goes past them to what the
// damage changed.
QByteArray withChunkSums(QByteArray bytes)
{
    const auto crc32 = [](const char *data, qsizetype size) {
        quint32 crc = 0xFFFFFFFFu;
        for (qsizetype i = 0; i < size; ++i) {
            crc ^= uchar(data[i]);
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    };
    qsizetype at = 8;
    while (at + 12 <= bytes.size()) {
        const quint32 length = (quint32(uchar(bytes[at])) << 24) | (quint32(uchar(bytes[at + 1])) << 16)
            | (quint32(uchar(bytes[at + 2])) << 8) | quint32(uchar(bytes[at + 3]));
        if (length > quint32(bytes.size() - at - 12))
            break;
        const qsizetype end = at + 8 + qsizetype(length);
        const quint32 sum = crc32(bytes.constData() + at + 4, 4 + qsizetype(length));
        for (int i = 0; i < 4; ++i)
            bytes[end + i] = char(sum >> (24 - 8 * i));
        at = end + 4;
    }
    return bytes;
}

// A whole file of a kind a user picks, and how many of its last bytes its reader never needs: a
// PNG is read to its last row, before the pixels' checksum, the chunk's and the end chunk; a JPEG
// to the marker after its last scan's coded data (the segments after it are passed over).
struct PickedFile {
    QByteArray bytes;
    int afterItsPixels = 0;
};

// Whole files of every kind the readers tell apart: PNG (interlaced too), JPEG baseline,
// progressive, with restart markers, of hundreds of scans, with an end marker's bytes inside a
// comment and with segments after its scan, WebP lossy and lossless, and BMP of 24 and 32 bits, of
// a palette, and coded in runs of 8 and 4 bits.
QList<PickedFile> picturesAUserPicks()
{
    const QImage picture = shadedColours();
    const QImage opaque = picture.convertToFormat(QImage::Format_RGB32);
    using HostilePictures::JpegCoding;
    JpegCoding restarts;
    restarts.restartRows = 1;
    JpegCoding progressive;
    progressive.progressive = true;
    progressive.scanLevels = 1;
    constexpr int pngEnd = 4 + 4 + 12;
    return {{HostilePictures::encoded(picture, "png"), pngEnd},
            {HostilePictures::interlacedPng(picture), pngEnd},
            {HostilePictures::encoded(opaque, "jpeg", 80)},
            {HostilePictures::encoded(opaque, "jpeg", 80, true)},
            {HostilePictures::jpegCoded(opaque, restarts)},
            {HostilePictures::jpegCoded(opaque, progressive)},
            {HostilePictures::withSegmentsAtStart(HostilePictures::encoded(opaque, "jpeg", 80),
                                                  HostilePictures::exifOrientationSegment(6)
                                                      + HostilePictures::jpegSegment(0xFE, "\xFF\xD9 in a comment"))},
            // Three comments of 8 bytes after the scan, then the end marker: the first comment's
            // marker ends the scan's coded data, the 24 bytes after it are passed over.
            {HostilePictures::jpegWithSegments(3, 0xFE, 8, true), 3 * 8},
            {HostilePictures::encoded(opaque, "webp", 80)},
            {HostilePictures::encoded(picture, "webp", 100)},
            {HostilePictures::encoded(opaque, "bmp")},
            {HostilePictures::encoded(picture, "bmp")},
            {HostilePictures::encoded(opaque.convertToFormat(QImage::Format_Indexed8), "bmp")},
            {HostilePictures::runLengthBmp(false)},
            {HostilePictures::runLengthBmp(true)}};
}

PictureRead readTellingWhole(const QByteArray &bytes, qsizetype from = 0)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    buffer.seek(from);
    return PictureCovering::readTellingWhole(&buffer, QSize(16, 16), wholeLimit);
}

void expectReadAtItsSizeOrRefused(const QByteArray &input, QSize box)
{
    QBuffer buffer;
    buffer.setData(input);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    const PictureHeader header = PictureHeader::of(&buffer);
    EXPECT_EQ(buffer.pos(), 0) << "the look at the header moved the device";

    // Read as stored (its profile and 16 bits kept): at its own size as it is stored, or refused.
    const QImage stored = PictureRegion::stored(input, wholeLimit);
    if (!stored.isNull()) {
        EXPECT_EQ(stored.size(), header.size);
    }

    const QImage picture = PictureCovering::read(input, box, wholeLimit);
    if (picture.isNull())
        return;
    ASSERT_TRUE(header.isValid()) << "a picture read whose header gives no size";
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // Qt's reader says the same of every format but an icon, whose directory says at most 256 px.
    const QSize own = header.size;
    if (header.format != PictureHeader::Format::ico) {
        EXPECT_EQ(reader.size(), own);
    }
    EXPECT_LE(qint64(own.width()) * own.height() * 4, PictureLimits::decodeLimitBytes());
    // What Qt's reader makes of it whole: within the bound where the read decoded it whole, if the
    // read is right.
    QBuffer again;
    again.setData(input);
    again.open(QIODevice::ReadOnly);
    const QImage whole = QImageReader(&again).read();
    if (!header.bandwise) {
        EXPECT_LE(qint64(whole.width()) * whole.height() * 4, wholeLimit) << "decoded whole past the caller's bound";
    }
    const bool quarter = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    EXPECT_EQ(picture.size(), PictureCovering::sizeFor(quarter ? own.transposed() : own, box));
}

void fuzzRead(std::uint32_t seed, int rounds, const QList<QByteArray> &seeds, const QList<QByteArray> &tokens)
{
    ByteMutator mutator(seed, tokens);
    const QSize boxes[] = {{16, 16}, {1, 1}, {}, {40, 6}};
    for (const QByteArray &valid : seeds) {
        SCOPED_TRACE(ByteMutator::shown(valid));
        ASSERT_FALSE(PictureCovering::read(valid, QSize(16, 16), wholeLimit).isNull());
    }
    for (int round = 0; round < rounds; ++round) {
        QByteArray input = seeds.at(mutator.below(seeds.size()));
        for (qsizetype again = mutator.below(3); again >= 0; --again)
            input = mutator.mutate(input);
        if (input.startsWith("\x89PNG") && mutator.below(2) == 0)
            input = withChunkSums(input);
        const QSize box = boxes[mutator.below(std::size(boxes))];
        SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round) + ": "
                     + ByteMutator::shown(input));
        expectReadAtItsSizeOrRefused(input, box);
        if (testing::Test::HasFailure())
            return;
    }
}

// Qt's readers warn of every damaged picture they meet: thousands of lines that say nothing here.
class PictureCoveringFuzz : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio.warning=false\nqt.gui.imageio.jpeg.warning=false"));
    }
    void TearDown() override { QLoggingCategory::setFilterRules(QString()); }
};

} // namespace

TEST_F(PictureCoveringFuzz, damagedPictures_areReadAtTheSizeAskedOrRefused)
{
    fuzzRead(20240701, 8000, pictureSeeds(), pictureTokens());
}

// The segments Qt's reader is not handed are the ones nothing it gives depends on: damaged, the
// picture still comes at its size and turned as Qt's reader of the whole file would turn it.
TEST_F(PictureCoveringFuzz, damagedJpegsOfManySegments_areReadAtTheSizeAskedOrRefused)
{
    fuzzRead(20240702, 3000, segmentedJpegSeeds(), segmentTokens());
}

// The program's JPEG reader on every coding it reads, damaged: read right or refused, never past
// its bounds.
TEST_F(PictureCoveringFuzz, damagedJpegsOfEveryCoding_areReadAtTheSizeAskedOrRefused)
{
    fuzzRead(20261217, 3000, codedJpegSeeds(), pictureTokens() + segmentTokens());
}

TEST_F(PictureCoveringFuzz, everyCutOfAPicture_isReadAtTheSizeAskedOrRefused)
{
    // A download cut short anywhere: in the header, between chunks or markers, inside the rows.
    for (const QByteArray &whole : pictureSeeds() + segmentedJpegSeeds() + codedJpegSeeds()) {
        for (qsizetype size = 0; size < whole.size(); size += 1 + size / 16) {
            SCOPED_TRACE(ByteMutator::shown(whole.left(size)));
            expectReadAtItsSizeOrRefused(whole.left(size), QSize(16, 16));
            if (testing::Test::HasFailure())
                return;
        }
    }
}

// A whole file is told whole, from a device's position too and with bytes after its end (a
// camera's trailer); a file cut anywhere before its pixels' end is not, though a JPEG's reader
// shows what it holds of it (its rows grey past the cut).
TEST_F(PictureCoveringFuzz, aWholeFileIsToldWhole_andEveryCutOfItsPixelsIsNot)
{
    for (const PickedFile &file : picturesAUserPicks()) {
        const QByteArray &whole = file.bytes;
        SCOPED_TRACE(ByteMutator::shown(whole));
        const PictureRead read = readTellingWhole(whole);
        EXPECT_TRUE(read.whole);
        EXPECT_FALSE(read.picture.isNull());
        EXPECT_TRUE(readTellingWhole(whole + QByteArray(100, '\xFF') + "trailer").whole);
        EXPECT_TRUE(readTellingWhole("xx" + whole, 2).whole);
        const qsizetype pixelsEnd = whole.size() - file.afterItsPixels;
        for (qsizetype size = 0; size <= whole.size(); ++size) {
            ASSERT_EQ(readTellingWhole(whole.left(size)).whole, size >= pixelsEnd) << "cut at " << size << " of " << whole.size();
        }
    }
}

// Bytes that are no picture in the formats a user picks, or that name more than they hold, and a
// picture whose reader tells nothing of its end: none told whole.
TEST_F(PictureCoveringFuzz, otherBytes_andPicturesWithoutAnEndTheirReaderTells_areNotToldWhole)
{
    const QByteArray jpeg = HostilePictures::encoded(QImage(40, 24, QImage::Format_RGB32), "jpeg", 80);
    const QByteArray scan = QByteArray::fromHex("ffda");
    const QByteArray bmp = HostilePictures::encoded(QImage(40, 24, QImage::Format_RGB32), "bmp");
    const QByteArray webp = HostilePictures::encoded(QImage(40, 24, QImage::Format_RGB32), "webp", 80);
    const auto little = [](quint32 value) {
        QByteArray bytes;
        for (int i = 0; i < 4; ++i)
            bytes.append(char((value >> (8 * i)) & 0xFF));
        return bytes;
    };
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"a text", "not a picture at all"},
        {"a GIF", QByteArray::fromHex("47494638396101000100800000000000ffffff2c00000000010001000002024401003b")},
        {"a JPEG whose end marker comes before any scan", jpeg.left(jpeg.indexOf(scan)) + QByteArray::fromHex("ffd9")},
        {"a JPEG segment longer than the file", QByteArray::fromHex("ffd8ffe1ffff0000")},
        {"a WebP whose RIFF length passes the file", QByteArray(webp).replace(4, 4, little(quint32(webp.size())))},
        {"a BMP of no width", QByteArray(bmp).replace(18, 4, little(0))},
        {"a BMP whose rows start past the file", QByteArray(bmp).replace(10, 4, little(quint32(bmp.size())))},
        {"a BMP coded in a way no reader reads", QByteArray(bmp).replace(30, 4, little(4))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(readTellingWhole(c.bytes).whole);
    }
}

// Damaged files of the kinds a user picks: each read ends, a file told whole gave a picture, and
// more bytes after it change nothing. The sanitizer pass runs this under AddressSanitizer and
// UndefinedBehaviorSanitizer.
TEST_F(PictureCoveringFuzz, damagedPicturesAUserPicks_areToldWholeOnlyWithTheirPicture)
{
    ByteMutator mutator(20261218, {QByteArray::fromHex("ffd9"), QByteArray::fromHex("ffda000c"), QByteArray::fromHex("ff00"),
                                   QByteArray::fromHex("ffd0"), QByteArray::fromHex("ffff"), QByteArray::fromHex("0001"),
                                   QByteArray::fromHex("0000"), QByteArray::fromHex("00ff"), QByteArray::fromHex("ffffffff"),
                                   QByteArray::fromHex("7fffffff"), "IEND", "IDAT", "RIFF", "WEBP", "BM"});
    const QList<PickedFile> seeds = picturesAUserPicks();
    for (int round = 0; round < 20000; ++round) {
        QByteArray input = seeds.at(mutator.below(seeds.size())).bytes;
        for (qsizetype again = mutator.below(3); again >= 0; --again)
            input = mutator.mutate(input);
        SCOPED_TRACE("round " + std::to_string(round) + ": " + ByteMutator::shown(input));
        const PictureRead read = readTellingWhole(input);
        if (read.whole) {
            ASSERT_FALSE(read.picture.isNull());
            const PictureRead followed = readTellingWhole(input + "after the end");
            ASSERT_TRUE(followed.whole);
            ASSERT_EQ(followed.picture.size(), read.picture.size());
        }
    }
}
