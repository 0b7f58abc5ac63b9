#include "picture/picture_header.h"

#include "hostile_pictures.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Format = PictureHeader::Format;

QImage picture(int width, int height, bool alpha = false)
{
    QImage made(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    made.fill(alpha ? QColor(20, 40, 200, 120) : QColor(20, 40, 200));
    return made;
}

QByteArray little(quint32 value, int width)
{
    QByteArray bytes;
    for (int i = 0; i < width; ++i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
    return bytes;
}

// A GIF of one frame of one pixel at (left, top) on a logical screen of the given size (which may
// be none), without a colour table.
QByteArray gif(int screenWidth, int screenHeight, int left, int top)
{
    return "GIF89a" + little(quint32(screenWidth), 2) + little(quint32(screenHeight), 2) + QByteArray(3, '\0')
        // A comment extension before the frame: the header walks past it.
        + QByteArray("\x21\xFE\x03" "abc\x00", 7) + "\x2C" + little(quint32(left), 2) + little(quint32(top), 2)
        + little(1, 2) + little(1, 2) + QByteArray("\x00\x02\x02\x44\x01\x00\x3B", 7);
}

// An icon whose one entry is a bitmap of 48 px a side, as Qt's writer writes one.
QByteArray bitmapIcon()
{
    return HostilePictures::encoded(picture(48, 48, true), "ico");
}

struct Case {
    const char *name;
    std::function<QByteArray()> bytes;
    Format format;
    QSize size;
    bool bandwise;
};

void PrintTo(const Case &row, std::ostream *out)
{
    *out << row.name;
}

class PictureHeaderFormats : public ::testing::TestWithParam<Case> {};

// The size each format's own header gives, and whether it is read a band of rows at a time;
// the device is where it was.
TEST_P(PictureHeaderFormats, theSizeComesFromTheFormatsOwnHeader)
{
    const Case &row = GetParam();
    QBuffer buffer;
    buffer.setData(QByteArray("lead") + row.bytes());
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    ASSERT_TRUE(buffer.seek(4));
    const PictureHeader header = PictureHeader::of(&buffer);
    EXPECT_EQ(buffer.pos(), 4);
    EXPECT_EQ(header.format, row.format);
    EXPECT_EQ(header.size, row.size);
    EXPECT_EQ(header.bandwise, row.bandwise);
    EXPECT_EQ(header.isValid(), row.format != Format::none);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, PictureHeaderFormats,
    ::testing::Values(
        Case{"png", [] { return HostilePictures::encoded(picture(300, 200), "png"); }, Format::png, {300, 200}, true},
        Case{"pngInterlaced", [] { return HostilePictures::interlacedPng(picture(30, 20)); }, Format::png, {30, 20}, false},
        // Text chunks before the pixels change nothing: the size is in the first chunk.
        Case{"pngWithTextChunks", [] { return HostilePictures::pngWithTextChunks(3, 1000); }, Format::png, {256, 256}, true},
        Case{"jpegBaseline", [] { return HostilePictures::encoded(picture(300, 200), "jpeg", 80); }, Format::jpeg, {300, 200}, true},
        Case{"jpegProgressive", [] { return HostilePictures::encoded(picture(300, 200), "jpeg", 80, true); }, Format::jpeg, {300, 200}, false},
        Case{"webpLossy", [] { return HostilePictures::encoded(picture(300, 200), "webp", 80); }, Format::webp, {300, 200}, false},
        Case{"webpLossless", [] { return HostilePictures::encoded(picture(300, 200), "webp", 100); }, Format::webp, {300, 200}, false},
        Case{"webpLosslessOfOnePixel", [] { return HostilePictures::encoded(picture(1, 1), "webp", 100); }, Format::webp, {1, 1}, false},
        // A lossy picture with alpha comes in the extended form, with its canvas.
        Case{"webpExtended", [] { return HostilePictures::encoded(picture(300, 200, true), "webp", 80); }, Format::webp, {300, 200}, false},
        Case{"bmp", [] { return HostilePictures::encoded(picture(300, 200), "bmp"); }, Format::bmp, {300, 200}, false},
        // A GIF decodes onto its logical screen; one of no size takes the frame's extent.
        Case{"gifOnItsScreen", [] { return gif(300, 200, 10, 20); }, Format::gif, {300, 200}, false},
        Case{"gifWithoutAScreen", [] { return gif(0, 0, 10, 20); }, Format::gif, {11, 21}, false},
        // An icon's directory says 256 px at most: the PNG it holds gives its own size.
        Case{"icoHoldingAPng", [] { return HostilePictures::icoHolding(HostilePictures::encoded(picture(300, 200), "png")); },
             Format::ico, {300, 200}, true},
        Case{"icoHoldingAnInterlacedPng", [] { return HostilePictures::icoHolding(HostilePictures::interlacedPng(picture(30, 20))); },
             Format::ico, {30, 20}, false},
        Case{"icoHoldingABitmap", bitmapIcon, Format::ico, {48, 48}, false},
        // Formats Qt reads that no picture of the program comes in, and bytes that are no picture.
        Case{"tiff", [] { return HostilePictures::encoded(picture(30, 20), "tiff"); }, Format::none, {}, false},
        Case{"xpm", [] { return HostilePictures::encoded(picture(30, 20), "xpm"); }, Format::none, {}, false},
        Case{"ppm", [] { return HostilePictures::encoded(picture(30, 20), "ppm"); }, Format::none, {}, false},
        Case{"svg", [] { return QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='30' height='20'/>"); }, Format::none, {}, false},
        Case{"text", [] { return QByteArray("<html>not a picture</html>"); }, Format::none, {}, false},
        Case{"nothing", [] { return QByteArray(); }, Format::none, {}, false}),
    [](const auto &info) { return std::string(info.param.name); });

// Headers cut short, or that name no size, are no picture.
TEST(PictureHeader, aHeaderCutShortOrOfNoSize_isNoPicture)
{
    const QByteArray png = HostilePictures::encoded(picture(30, 20), "png");
    const QByteArray jpeg = HostilePictures::encoded(picture(30, 20), "jpeg", 80);
    QByteArray jpegWithoutHeight = jpeg;
    const qsizetype frame = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(frame, 0);
    jpegWithoutHeight[frame + 5] = 0;
    jpegWithoutHeight[frame + 6] = 0;
    QByteArray emptyIcon = bitmapIcon();
    emptyIcon[4] = 0;  // no entry
    QByteArray iconPastItsEnd = HostilePictures::icoHolding(png);
    iconPastItsEnd[18] = char(0xFF);  // the entry lies past the file
    iconPastItsEnd[19] = char(0xFF);

    const QByteArray cases[] = {png.left(20), png.left(28), jpeg.left(jpeg.indexOf(QByteArray("\xFF\xC0", 2))),
                                jpegWithoutHeight, gif(300, 200, 0, 0).left(20), emptyIcon, iconPastItsEnd};
    for (const QByteArray &bytes : cases) {
        QBuffer buffer;
        buffer.setData(bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        EXPECT_FALSE(PictureHeader::of(&buffer).isValid()) << bytes.toHex().left(80).constData();
    }
    EXPECT_FALSE(PictureHeader::of(QStringLiteral("/nonexistent/picture.png")).isValid());
}

// A file that counts what is asked of it.
class CountingFile : public QFile {
public:
    using QFile::QFile;
    int reads = 0;
    int seeks = 0;

    bool seek(qint64 position) override
    {
        ++seeks;
        return QFile::seek(position);
    }

protected:
    qint64 readData(char *data, qint64 size) override
    {
        ++reads;
        return QFile::readData(data, size);
    }
};

// The header of a picture of many small pieces before its size, from a file: the walk over them
// reads the file a block at a time, not a piece at a time (which took seconds from a file).
TEST(PictureHeader, aWalkOverManySmallPiecesReadsItsFileInBlocks)
{
    const struct {
        const char *name;
        QByteArray bytes;
        Format format;
        QSize size;
    } cases[] = {
        {"a GIF's comment in sub-blocks of one byte", HostilePictures::gifWithSmallSubBlocks(1 << 20), Format::gif, {40, 30}},
        {"a JPEG's comments", HostilePictures::jpegWithSegments(1000, 0xFE, 40), Format::jpeg, {64, 48}},
    };
    QTemporaryDir folder;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(QString::fromLatin1(c.name));
        {
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            ASSERT_EQ(out.write(c.bytes), c.bytes.size());
        }
        CountingFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const PictureHeader header = PictureHeader::of(&file);
        EXPECT_EQ(header.format, c.format);
        EXPECT_EQ(header.size, c.size);
        EXPECT_EQ(file.pos(), 0);
        EXPECT_LE(file.reads + file.seeks, 8 + c.bytes.size() / 4096)
            << file.reads << " reads and " << file.seeks << " seeks of a file of " << c.bytes.size() << " bytes";
    }
}

} // namespace

