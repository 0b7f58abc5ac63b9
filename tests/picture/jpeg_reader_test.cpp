#include "picture/jpeg_reader.h"
#include "picture/jpeg_scan_work.h"
#include "picture/picture_covering.h"
#include "picture/picture_header.h"
#include "picture/picture_limits.h"
#include "picture/picture_region.h"

#include "hostile_pictures.h"

#include <QBuffer>
#include <QColorSpace>
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <string>

namespace {

using HostilePictures::JpegCoding;

// Odd sides, so that the blocks and the chroma samples end inside the picture; gradients both
// ways and a dark line, so that every channel and the edges differ from pixel to pixel.
QImage gradientsAndLines()
{
    QImage picture(301, 203, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 301, 203);
    gradient.setColorAt(0, QColor(230, 30, 40));
    gradient.setColorAt(0.5, QColor(250, 220, 60));
    gradient.setColorAt(1, QColor(20, 200, 230));
    painter.fillRect(picture.rect(), gradient);
    painter.setPen(QPen(QColor(20, 20, 60), 3));
    painter.drawLine(0, 0, 300, 202);
    painter.drawLine(0, 150, 300, 20);
    return picture;
}

QByteArray coded(JpegCoding coding)
{
    return HostilePictures::jpegCoded(gradientsAndLines(), coding);
}

JpegCoding codingOf(JpegCoding::Colours colours, int hSampling, int vSampling)
{
    JpegCoding coding;
    coding.colours = colours;
    coding.hSampling = hSampling;
    coding.vSampling = vSampling;
    return coding;
}

// Qt's reader of the bytes: turned as its tag says, or as stored at `size` (shrunk smoothly where
// its reader stops at a larger size, as the door did before it had its own reader).
QImage qtRead(const QByteArray &bytes, bool turned, QSize size = QSize())
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    reader.setAutoTransform(turned);
    if (size.isValid())
        reader.setScaledSize(size);
    QImage picture = reader.read();
    if (size.isValid() && !picture.isNull() && picture.size() != size)
        picture = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return picture;
}

// The largest difference of two pictures' channels, or a sentence for pictures that cannot be
// compared.
std::string difference(const QImage &picture, const QImage &expected, int slack)
{
    if (picture.isNull() != expected.isNull())
        return picture.isNull() ? "nothing read where Qt's reader reads a picture" : "read where Qt's reader refuses";
    if (picture.size() != expected.size())
        return "the sizes differ";
    const QImage a = picture.convertToFormat(QImage::Format_ARGB32);
    const QImage b = expected.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int most = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                       std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            if (most > slack)
                return "(" + std::to_string(x) + ", " + std::to_string(y) + ") differs by " + std::to_string(most);
        }
    }
    return {};
}

struct Ordinary {
    const char *name;
    std::function<QByteArray()> bytes;
};

void PrintTo(const Ordinary &row, std::ostream *out)
{
    *out << row.name;
}

class JpegReaderAsQt : public ::testing::TestWithParam<Ordinary> {};

// The program's reader gives Qt's reader's pixels (within 1) on every ordinary kind of JPEG: at its
// own size turned as its tag says, at a tile's size, and as stored with Qt's colour profile.
TEST_P(JpegReaderAsQt, givesQtsPixels_atItsOwnSize_atATilesSize_andAsStored)
{
    const QByteArray bytes = GetParam().bytes();
    const QImage qt = qtRead(bytes, false);
    ASSERT_FALSE(qt.isNull());
    const QRect whole(QPoint(0, 0), qt.size());

    EXPECT_EQ(difference(PictureCovering::read(bytes, QSize(), qint64(64) << 20), qtRead(bytes, true), 1), "");
    const QSize tile = PictureCovering::sizeFor(qt.size(), QSize(40, 40));
    EXPECT_EQ(difference(PictureRegion::read(bytes, whole, tile), qtRead(bytes, false, tile), 1), "");
    const QImage stored = PictureRegion::stored(bytes);
    EXPECT_EQ(difference(stored, qt, 1), "");
    EXPECT_EQ(stored.colorSpace(), qt.colorSpace());
    // What is shown carries no profile.
    EXPECT_FALSE(PictureRegion::whole(bytes).colorSpace().isValid());
}

QByteArray withExifAndProfile(QByteArray jpeg, int orientation)
{
    const QByteArray profile = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    return HostilePictures::withSegmentsAtStart(
        jpeg, HostilePictures::exifOrientationSegment(orientation)
                  + HostilePictures::jpegSegment(0xE1, QByteArray("http://ns.adobe.com/xap/1.0/\0<x/>", 33))
                  + HostilePictures::jpegSegment(0xE2, QByteArray("ICC_PROFILE\0\x01\x01", 14) + profile)
                  + HostilePictures::jpegSegment(0xFE, "a comment"));
}

// Segments where Qt's reader takes them and where it does not: an XMP APP1 before the Exif one
// (no orientation), comments and APPn between the scans, fill bytes before markers, a segment of
// the longest length across the reader's blocks, bytes after the end.
QByteArray progressiveWithSegmentsEverywhere()
{
    QByteArray jpeg = HostilePictures::encoded(gradientsAndLines(), "jpeg", 90, true);
    const QByteArray scan("\xFF\xDA", 2);
    const qsizetype second = jpeg.indexOf(scan, jpeg.indexOf(scan) + 2);
    jpeg.insert(second, HostilePictures::jpegSegment(0xFE, "between the scans")
                            + HostilePictures::exifOrientationSegment(6) + QByteArray("\xFF\xFF\xFF", 3));
    jpeg.insert(jpeg.indexOf(scan), HostilePictures::jpegSegment(0xFE, QByteArray(65533, 'c')));
    return HostilePictures::withSegmentsAtStart(
               jpeg, HostilePictures::jpegSegment(0xE1, QByteArray("http://ns.adobe.com/xap/1.0/\0<x/>", 33))
                         + HostilePictures::exifOrientationSegment(6) + HostilePictures::jpegSegment(0xED, "Photoshop 3.0"))
        + "trailing bytes";
}

INSTANTIATE_TEST_SUITE_P(
    Codings, JpegReaderAsQt,
    ::testing::Values(
        Ordinary{"baseline420", [] { return coded({}); }},
        Ordinary{"baseline422", [] { return coded(codingOf(JpegCoding::Colours::ycc, 2, 1)); }},
        Ordinary{"baseline444", [] { return coded(codingOf(JpegCoding::Colours::ycc, 1, 1)); }},
        Ordinary{"restartIntervals",
                 [] {
                     JpegCoding coding;
                     coding.restartRows = 1;
                     return coded(coding);
                 }},
        Ordinary{"greyscale", [] { return coded(codingOf(JpegCoding::Colours::grey, 1, 1)); }},
        Ordinary{"cmykAdobeInverted", [] { return coded(codingOf(JpegCoding::Colours::cmyk, 1, 1)); }},
        Ordinary{"ycckAdobeInverted", [] { return coded(codingOf(JpegCoding::Colours::ycck, 2, 2)); }},
        Ordinary{"progressive",
                 [] {
                     JpegCoding coding;
                     coding.progressive = true;
                     return coded(coding);
                 }},
        Ordinary{"progressiveOf380Scans",
                 [] {
                     JpegCoding coding;
                     coding.scanLevels = 2;
                     return coded(coding);
                 }},
        Ordinary{"progressiveCmyk",
                 [] {
                     JpegCoding coding = codingOf(JpegCoding::Colours::cmyk, 2, 2);
                     coding.progressive = true;
                     return coded(coding);
                 }},
        Ordinary{"exifTurnedAQuarter",
                 [] { return withExifAndProfile(HostilePictures::encoded(gradientsAndLines(), "jpeg", 90), 6); }},
        Ordinary{"exifMirroredAndTurned",
                 [] { return withExifAndProfile(HostilePictures::encoded(gradientsAndLines(), "jpeg", 90, true), 5); }},
        Ordinary{"exifBehindAnEmptyApp1",
                 [] {
                     return HostilePictures::withSegmentsAtStart(HostilePictures::encoded(gradientsAndLines(), "jpeg", 90),
                                                                 HostilePictures::jpegSegment(0xE1, {})
                                                                     + HostilePictures::exifOrientationSegment(6));
                 }},
        Ordinary{"exifTurnedHalf",
                 [] { return withExifAndProfile(HostilePictures::encoded(gradientsAndLines(), "jpeg", 90), 3); }},
        Ordinary{"qtsWriterTurnedWithItsProfile",
                 [] {
                     QImage picture = gradientsAndLines();
                     picture.setColorSpace(QColorSpace::AdobeRgb);
                     return HostilePictures::encoded(picture, "jpeg", 90, false, QImageIOHandler::TransformationRotate270);
                 }},
        Ordinary{"segmentsEverywhere", progressiveWithSegmentsEverywhere}),
    [](const auto &info) { return std::string(info.param.name); });

// Colours that change within a few pixels both ways, at every place: what a wrong colour sample
// along a part's edge changes shows.
QImage colourWaves(QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const auto wave = [](double at) { return int(128 + 120 * std::sin(at)); };
            line[x] = qRgb(wave(x * 0.45 + y * 0.1), wave(y * 0.37 + x * 0.05), wave((x + y) * 0.23));
        }
    }
    return picture;
}

struct Sampling {
    const char *name;
    JpegCoding coding;
};

void PrintTo(const Sampling &row, std::ostream *out)
{
    *out << row.name;
}

JpegCoding progressive(JpegCoding coding)
{
    coding.progressive = true;
    return coding;
}

// The part `part` of the picture at eighths / 8 of its size, read as the program reads a part at
// that scale: the region of the picture it shows, asked at the part's size.
QImage readAtScale(const QByteArray &bytes, QRect part, int eighths)
{
    const QRect region(part.x() * 8 / eighths, part.y() * 8 / eighths, part.width() * 8 / eighths,
                       part.height() * 8 / eighths);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return JpegReader::read(&buffer, region, part.size(), qint64(64) << 20).picture;
}

std::string described(QRect part)
{
    return std::to_string(part.width()) + "x" + std::to_string(part.height()) + " at (" + std::to_string(part.x())
        + ", " + std::to_string(part.y()) + ")";
}

class JpegPartAtAScale : public ::testing::TestWithParam<Sampling> {};

// A part of a picture read at any of libjpeg's scales is the whole picture read at that scale, cut
// the same way: from the edges, with odd offsets, a column of one step, the last column and row, a
// part on the iMCUs' edges. The picture's sides are whole eighths, but no whole iMCUs of 32 x 16.
TEST_P(JpegPartAtAScale, isTheWholePictureReadAtThatScale_cut)
{
    const QSize own(296, 200);
    const QByteArray bytes = HostilePictures::jpegCoded(colourWaves(own), GetParam().coding);
    for (int eighths = 1; eighths <= 8; ++eighths) {
        SCOPED_TRACE("at " + std::to_string(eighths) + "/8");
        const QImage whole = readAtScale(bytes, QRect(QPoint(0, 0), own * eighths / 8), eighths);
        ASSERT_EQ(whole.size(), own * eighths / 8);
        // The least step of the scaled picture that is whole pixels of the picture itself, so that
        // a part is read at exactly this scale, nothing shrunk after; the parts below are in steps.
        const int step = eighths / std::gcd(eighths, 8);
        const int across = whole.width() / step;
        const int down = whole.height() / step;
        const int iMcu = 4 * eighths / step;
        const QRect parts[] = {
            {0, 0, across / 2, down / 2},
            {1, 1, across - 2, down - 2},
            {across / 2 | 1, 0, 1, down},
            {across / 2 & ~1, 3, 1, down - 5},
            {across - 1, 0, 1, down},
            {0, down - 1, across, 1},
            {across - 3, down - 3, 3, 3},
            {3, down / 3, 5, 7},
            {iMcu, 0, iMcu, down},
        };
        for (const QRect &inSteps : parts) {
            const QRect part(inSteps.topLeft() * step, inSteps.size() * step);
            EXPECT_EQ(difference(readAtScale(bytes, part, eighths), whole.copy(part), 1), "") << described(part);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Samplings, JpegPartAtAScale,
    ::testing::Values(Sampling{"ycc444", codingOf(JpegCoding::Colours::ycc, 1, 1)},
                      Sampling{"ycc422", codingOf(JpegCoding::Colours::ycc, 2, 1)},
                      Sampling{"ycc420", codingOf(JpegCoding::Colours::ycc, 2, 2)},
                      Sampling{"ycc440", codingOf(JpegCoding::Colours::ycc, 1, 2)},
                      Sampling{"ycc411", codingOf(JpegCoding::Colours::ycc, 4, 1)},
                      Sampling{"ycc410", codingOf(JpegCoding::Colours::ycc, 4, 2)},
                      Sampling{"ycc3x1", codingOf(JpegCoding::Colours::ycc, 3, 1)},
                      Sampling{"ycc1x3", codingOf(JpegCoding::Colours::ycc, 1, 3)},
                      Sampling{"ycc3x2", codingOf(JpegCoding::Colours::ycc, 3, 2)},
                      Sampling{"ycc2x3", codingOf(JpegCoding::Colours::ycc, 2, 3)},
                      Sampling{"ycc1x4", codingOf(JpegCoding::Colours::ycc, 1, 4)},
                      Sampling{"ycc2x4", codingOf(JpegCoding::Colours::ycc, 2, 4)},
                      Sampling{"greyscale", codingOf(JpegCoding::Colours::grey, 1, 1)},
                      Sampling{"cmyk", codingOf(JpegCoding::Colours::cmyk, 1, 1)},
                      Sampling{"cmyk2x2", codingOf(JpegCoding::Colours::cmyk, 2, 2)},
                      Sampling{"ycck2x2", codingOf(JpegCoding::Colours::ycck, 2, 2)},
                      Sampling{"progressive410", progressive(codingOf(JpegCoding::Colours::ycc, 4, 2))},
                      Sampling{"progressive420", progressive(codingOf(JpegCoding::Colours::ycc, 2, 2))}),
    [](const auto &info) { return std::string(info.param.name); });

// A JPEG of a thousand px a side may carry a thousand scans; a progression of 2081 valid scans
// (each coefficient of each component alone, in eleven steps) is refused at the bound, and so is
// a small scan repeated 20,000 times in a picture of 2800 px, which took Qt's reader 10 s.
TEST(JpegReader, aJpegOfMoreScansThanItsSizeAllows_isRefused)
{
    QImage flat(800, 800, QImage::Format_RGB32);
    flat.fill(QColor(30, 90, 200));
    JpegCoding coding;
    coding.scanLevels = 11;
    const QByteArray manyScans = HostilePictures::jpegCoded(flat, coding);
    ASSERT_EQ(manyScans.count(QByteArray("\xFF\xDA", 2)), 2081);
    ASSERT_GT(2081, JpegReader::scansAtMost(flat.size()));
    EXPECT_TRUE(PictureRegion::whole(manyScans).isNull());
    EXPECT_TRUE(PictureCovering::read(manyScans, QSize(110, 110), qint64(32) << 20).isNull());

    const QByteArray repeated = HostilePictures::jpegWithRepeatedScan(2800, 20000);
    EXPECT_TRUE(PictureCovering::read(repeated, QSize(110, 110), qint64(32) << 20).isNull());
    EXPECT_TRUE(PictureRegion::whole(repeated).isNull());
}

// The count of scans bounds a file by itself, at its edges: the most scans a picture's size
// allows are read and one more is refused, for a size that allows more than scansAlways and for
// one that allows only those. Each scan past the first is light (the AC of one component sampled
// once where the first is sampled 4 x 4: an 18th of the picture's blocks), so that the one more
// still walks fewer blocks than the picture's budget, and the file gives libjpeg no warning (one
// a scan would still be within warningsAtMost): only the count can refuse it.
TEST(JpegReader, aJpegOfLightScansPastTheCountItsSizeAllows_isRefusedByTheCount)
{
    JpegCoding coding;
    coding.hSampling = 4;
    coding.vSampling = 4;
    const struct {
        QSize size;
        int scans;
    } edges[] = {{QSize(2560, 2560), 163}, {QSize(4096, 2624), JpegReader::scansAlways}};
    for (const auto &edge : edges) {
        SCOPED_TRACE(std::to_string(edge.size.width()) + " x " + std::to_string(edge.size.height()));
        ASSERT_EQ(JpegReader::scansAtMost(edge.size), edge.scans);
        ASSERT_LT(edge.scans + 1, JpegReader::warningsAtMost);
        QImage flat(edge.size, QImage::Format_RGB32);
        flat.fill(QColor(30, 90, 200));
        // Sides of whole MCUs (32 px): the first component's blocks, and a sixteenth of them for
        // each of the other two.
        const qint64 firstBlocks = qint64(edge.size.width() / 8) * (edge.size.height() / 8);
        const qint64 blocks = firstBlocks + 2 * (firstBlocks / 16);
        const QByteArray allowed = HostilePictures::jpegWithRepeatedSmallScan(flat, coding, edge.scans);
        const QByteArray oneMore = HostilePictures::jpegWithRepeatedSmallScan(flat, coding, edge.scans + 1);
        flat = QImage();
        ASSERT_EQ(oneMore.count(QByteArray("\xFF\xDA", 2)), edge.scans + 1);

        const qint64 before = JpegScanWork::walkedOnThisThread();
        EXPECT_FALSE(PictureCovering::read(allowed, QSize(110, 110), PictureLimits::decodeLimitBytes()).isNull());
        const qint64 walked = JpegScanWork::walkedOnThisThread() - before;
        EXPECT_LE(walked + firstBlocks / 16, JpegScanWork::budgetFor(blocks)) << "the work budget could refuse the one more";
        EXPECT_TRUE(PictureCovering::read(oneMore, QSize(110, 110), PictureLimits::decodeLimitBytes()).isNull());
    }
}

// libjpeg warns of each run of bytes where a marker belongs, and goes on: a few are read, past
// warningsAtMost the file is refused.
TEST(JpegReader, aJpegPastTheBoundOnLibjpegsWarnings_isRefused)
{
    const QByteArray plain = HostilePictures::jpegWithSegments(0);
    const QByteArray strayThenComment = "x" + HostilePictures::jpegSegment(0xFE, "c");
    const struct {
        int warnings;
        bool read;
    } cases[] = {{1, true}, {JpegReader::warningsAtMost, true}, {JpegReader::warningsAtMost + 1, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.warnings);
        const QByteArray bytes = HostilePictures::withSegmentsAtStart(plain, strayThenComment.repeated(c.warnings));
        EXPECT_EQ(!PictureRegion::whole(bytes).isNull(), c.read);
        EXPECT_EQ(!PictureCovering::read(bytes, QSize(16, 16), qint64(1) << 20).isNull(), c.read);
    }
}

// A stored read keeps the colour profile up to profileLimitBytes; past it the picture comes
// without one, its pixels as they are.
TEST(JpegReader, aStoredReadKeepsAProfileWithinItsBound_andDropsOneLarger)
{
    const QByteArray plain = HostilePictures::jpegWithSegments(0);
    const QByteArray within = HostilePictures::jpegWithProfileOf(plain, 512 * 1024);
    const QByteArray past = HostilePictures::jpegWithProfileOf(plain, JpegReader::profileLimitBytes + 1);
    EXPECT_EQ(PictureRegion::stored(within).colorSpace().iccProfile().size(), 512 * 1024);
    const QImage without = PictureRegion::stored(past);
    ASSERT_EQ(without.size(), QSize(64, 48));
    EXPECT_FALSE(without.colorSpace().isValid());
    EXPECT_GT(without.pixelColor(32, 24).blue(), 190);
}

// The quit waits for the worker threads: from the quit on, a read ends at its next row or scan.
// (In a process of its own, which the quit leaves reading no JPEG.)
TEST(JpegReaderDeathTest, fromTheQuitOn_aReadEndsRefused)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QByteArray bytes = HostilePictures::jpegWithSegments(0);
    ASSERT_FALSE(PictureRegion::whole(bytes).isNull());
    EXPECT_EXIT(
        {
            QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
            std::_Exit(PictureRegion::whole(bytes).isNull() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
