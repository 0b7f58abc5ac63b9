#include "picture/jpeg_segment_filter.h"

#include "hostile_pictures.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A progressive JPEG of noise: several scans, and coded data full of stuffed 0xFF bytes.
QByteArray progressiveNoise()
{
    QImage picture(96, 64, QImage::Format_RGB32);
    QRandomGenerator random(11);
    for (int y = 0; y < picture.height(); ++y)
        random.fillRange(reinterpret_cast<quint32 *>(picture.scanLine(y)), picture.width());
    return HostilePictures::encoded(picture, "jpeg", 95, true);
}

QByteArray filtered(const QByteArray &bytes)
{
    QBuffer source;
    source.setData(bytes);
    source.open(QIODevice::ReadOnly);
    JpegSegmentFilter filter(&source);
    return filter.readAll();
}

enum class Place { afterStart, beforeFirstScan, beforeSecondScan, beforeEnd };

qsizetype offsetOf(const QByteArray &jpeg, Place place)
{
    // A scan's and the end's markers never stand in coded data, where a 0xFF is followed by 0x00.
    const qsizetype firstScan = jpeg.indexOf(QByteArray("\xFF\xDA", 2));
    switch (place) {
    case Place::afterStart:
        return 2;
    case Place::beforeFirstScan:
        return firstScan;
    case Place::beforeSecondScan:
        return jpeg.indexOf(QByteArray("\xFF\xDA", 2), firstScan + 2);
    case Place::beforeEnd:
        return jpeg.lastIndexOf(QByteArray("\xFF\xD9", 2));
    }
    return -1;
}

struct Insert {
    Place place;
    QByteArray segment;
    bool kept;
};

// `jpeg` with the segments inserted (only those kept, for `keptOnly`), each in the order given at
// its place.
QByteArray withInserts(QByteArray jpeg, const std::vector<Insert> &inserts, bool keptOnly)
{
    for (const Place place : {Place::beforeEnd, Place::beforeSecondScan, Place::beforeFirstScan, Place::afterStart}) {
        QByteArray here;
        for (const Insert &insert : inserts) {
            if (insert.place == place && (insert.kept || !keptOnly))
                here += insert.segment;
        }
        jpeg.insert(offsetOf(jpeg, place), here);
    }
    return jpeg;
}

QByteArray commentSegment(const char *text)
{
    return HostilePictures::jpegSegment(0xFE, text);
}

QByteArray app(int n, const QByteArray &data)
{
    return HostilePictures::jpegSegment(uchar(0xE0 + n), data);
}

const QByteArray xmp = app(1, QByteArray("http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>", 41));
const QByteArray colourProfile = app(2, QByteArray("ICC_PROFILE\0\x01\x01", 14) + QByteArray(200, 'p'));

struct FilterCase {
    const char *name;
    std::vector<Insert> inserts;
};

void PrintTo(const FilterCase &row, std::ostream *out)
{
    *out << row.name;
}

class JpegSegmentFilterCases : public ::testing::TestWithParam<FilterCase> {};

// What Qt's reader is handed: the JPEG with only the segments a pixel or the orientation depends
// on, byte for byte, the coded data and the tables between the scans as they were.
TEST_P(JpegSegmentFilterCases, onlyTheSegmentsThePictureDependsOnPass)
{
    const QByteArray plain = progressiveNoise();
    ASSERT_GE(offsetOf(plain, Place::beforeSecondScan), 0) << "one scan only";
    ASSERT_TRUE(plain.contains(QByteArray("\xFF\x00", 2)));
    const FilterCase &row = GetParam();
    const QByteArray input = withInserts(plain, row.inserts, false);
    const QByteArray expected = withInserts(plain, row.inserts, true);
    const QByteArray output = filtered(input);
    EXPECT_EQ(output.size(), expected.size());
    EXPECT_TRUE(output == expected);
}

INSTANTIATE_TEST_SUITE_P(
    Segments, JpegSegmentFilterCases,
    ::testing::Values(
        FilterCase{"commentsEverywhere",
                   {{Place::afterStart, commentSegment("one"), false},
                    {Place::beforeFirstScan, commentSegment("two"), false},
                    {Place::beforeSecondScan, commentSegment("three"), false},
                    {Place::beforeEnd, commentSegment("four"), false}}},
        FilterCase{"theExifSegmentFirstAmongTheApp1s",
                   {{Place::afterStart, HostilePictures::exifOrientationSegment(6), true}, {Place::afterStart, xmp, false}}},
        // Qt's reader finds no orientation unless the first APP1 is the Exif one.
        FilterCase{"anExifSegmentAfterAnotherApp1",
                   {{Place::afterStart, xmp, false}, {Place::afterStart, HostilePictures::exifOrientationSegment(6), false}}},
        FilterCase{"theColourProfileAmongOtherApp2s",
                   {{Place::afterStart, colourProfile, true},
                    {Place::afterStart, app(2, QByteArray("FPXR\0\0", 6)), false},
                    {Place::beforeFirstScan, colourProfile, true}}},
        FilterCase{"theColourCodingsKept_theOtherApps",
                   {{Place::afterStart, app(0, QByteArray("JFXX\0\x13", 6)), true},
                    {Place::afterStart, app(14, QByteArray("Adobe\0\x64\0\0\0\0\x01", 12)), true},
                    {Place::afterStart, app(13, QByteArray("Photoshop 3.0\0", 14)), false},
                    {Place::beforeFirstScan, app(3, "meta"), false},
                    {Place::beforeFirstScan, app(15, "more"), false}}},
        FilterCase{"everyAppAfterTheFirstScan",
                   {{Place::beforeSecondScan, HostilePictures::exifOrientationSegment(6), false},
                    {Place::beforeSecondScan, colourProfile, false},
                    {Place::beforeSecondScan, app(0, QByteArray("JFIF\0", 5)), false},
                    {Place::beforeEnd, app(14, QByteArray("Adobe\0", 6)), false}}}),
    [](const auto &info) { return std::string(info.param.name); });

// Bytes that are no JPEG, or stop being one, pass as they are for Qt's reader to refuse; a
// restart marker in the coded data passes; fill bytes before a marker go.
TEST(JpegSegmentFilter, whatIsNoSegmentPassesAsItIs)
{
    const QByteArray plain = progressiveNoise();
    const qsizetype scan = offsetOf(plain, Place::beforeSecondScan) - 40;
    const QByteArray restart = plain.left(scan) + QByteArray("\xFF\xD3", 2) + plain.mid(scan);
    const qsizetype end = offsetOf(plain, Place::beforeEnd);
    const struct {
        const char *name;
        QByteArray input;
        QByteArray output;
    } cases[] = {
        {"no JPEG", "<html>not a picture</html>", "<html>not a picture</html>"},
        {"no segment after the start", QByteArray("\xFF\xD8" "abc", 5), QByteArray("\xFF\xD8" "abc", 5)},
        {"a segment's length cut short", QByteArray("\xFF\xD8\xFF\xFE\x01", 5), QByteArray("\xFF\xD8\xFF\xFE\x01", 5)},
        {"a comment cut short", QByteArray("\xFF\xD8\xFF\xFE\x00\x10" "ab", 8), QByteArray("\xFF\xD8", 2)},
        {"a restart marker", restart, restart},
        {"fill bytes", plain.left(end) + QByteArray("\xFF\xFF\xFF", 3) + plain.mid(end), plain},
        {"what follows the end", plain + "trailing", plain + "trailing"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(filtered(c.input) == c.output);
    }
}

} // namespace
