#include "picture/jpeg_scan_work.h"
#include "picture/picture_covering.h"
#include "picture/picture_region.h"

#include "hostile_pictures.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <gtest/gtest.h>

#include <utility>

namespace {

using HostilePictures::JpegCoding;

// Gradients both ways and dark lines: what a photo gives a JPEG's coder to do in every scan.
QImage photo(int side)
{
    QImage picture(side, side, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, side, side);
    gradient.setColorAt(0, QColor(230, 30, 40));
    gradient.setColorAt(0.5, QColor(250, 220, 60));
    gradient.setColorAt(1, QColor(20, 200, 230));
    painter.fillRect(picture.rect(), gradient);
    painter.setPen(QPen(QColor(20, 20, 60), 3));
    for (int at = 0; at < side; at += 97)
        painter.drawLine(at, 0, side - at, side);
    return picture;
}

JpegCoding codingOf(JpegCoding::Colours colours, int sampling, bool arithmetic)
{
    JpegCoding coding;
    coding.colours = colours;
    coding.hSampling = sampling;
    coding.vSampling = sampling;
    coding.progressive = true;
    coding.arithmetic = arithmetic;
    return coding;
}

// The picture `bytes` read whole, and the blocks libjpeg walked in its scans.
std::pair<QImage, qint64> readWhole(const QByteArray &bytes)
{
    const qint64 before = JpegScanWork::walkedOnThisThread();
    QImage picture = PictureRegion::whole(bytes);
    return {picture, JpegScanWork::walkedOnThisThread() - before};
}

// One interleaved DC scan repeated within the hundred scans any picture may carry cost an 8192 px
// picture's whole read 9 s, twice an ordinary progressive photo's. It is refused having walked
// the picture's blocks a few times more than that photo's scans walk them (libjpeg's progression:
// 4.7 passes for 4:4:4, 5.3 for 4:2:0, 6 for CMYK), in every coding; the ordinary photo is read.
TEST(JpegScanWork, aRepeatedDcScan_isRefusedWithinASmallMultipleOfAnOrdinaryPhotosWork)
{
    const QImage picture = photo(2048);
    const struct {
        const char *name;
        JpegCoding coding;
    } rows[] = {
        {"4:2:0, arithmetic", codingOf(JpegCoding::Colours::ycc, 2, true)},
        {"4:4:4, arithmetic", codingOf(JpegCoding::Colours::ycc, 1, true)},
        {"CMYK, arithmetic", codingOf(JpegCoding::Colours::cmyk, 1, true)},
        {"4:2:0, Huffman", codingOf(JpegCoding::Colours::ycc, 2, false)},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const auto [ordinary, ordinaryWork] = readWhole(HostilePictures::jpegCoded(picture, row.coding));
        ASSERT_EQ(ordinary.size(), picture.size());
        const auto [hostile, hostileWork] = readWhole(HostilePictures::jpegWithRepeatedDcScan(picture, row.coding, 100));
        EXPECT_TRUE(hostile.isNull());
        EXPECT_LE(hostileWork, 3 * ordinaryWork)
            << "walked " << hostileWork << " blocks, the ordinary photo " << ordinaryWork;
    }
}

// A picture's scans may walk its blocks passesAtMost times; the scan that would walk one more
// pass is refused. A small picture may walk blocksAlways blocks, many more passes than a large
// one. (Pictures of 4:4:4 whose sides are whole blocks: an interleaved DC scan walks every block
// once.)
TEST(JpegScanWork, theScansOfAPicture_mayWalkItsBlocksAsOftenAsItsBudgetAllows)
{
    const struct {
        int side;
        int scansRead;
    } rows[] = {
        {2048, JpegScanWork::passesAtMost},
        {256, int(JpegScanWork::blocksAlways / (3 * 32 * 32))},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.side);
        const QImage picture = photo(row.side);
        const JpegCoding coding = codingOf(JpegCoding::Colours::ycc, 1, true);
        const QSize tile(64, 64);
        for (const int scans : {row.scansRead, row.scansRead + 1}) {
            SCOPED_TRACE(scans);
            const QByteArray bytes = HostilePictures::jpegWithRepeatedDcScan(picture, coding, scans);
            const bool read = scans == row.scansRead;
            EXPECT_EQ(!PictureRegion::whole(bytes).isNull(), read);
            EXPECT_EQ(!PictureCovering::read(bytes, tile, qint64(64) << 20).isNull(), read);
        }
    }
}

} // namespace
