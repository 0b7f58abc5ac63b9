/*
 * Checks cutting a rectangle, given as fractions of a picture's width and height, out of an image
 * file and into a JPEG. The fixture gives each test a fresh folder holding a four-coloured PNG; a
 * test runs the cut, then reads the target back and judges it by outcome, size and sampled
 * colours. Failures are told apart by outcome, and most of them are also checked to leave no
 * target behind. Further tests cover the colour profile and the memory held, and the last one
 * checks the arithmetic from fractions to pixels without touching a file.
 */
#include "picture/picture_crop.h"

#include "hostile_pictures.h"
#include "support/peak_memory.h"
#include "support/test_support.h"

#include <QColorSpace>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A 200 x 100 picture in four coloured quarters, so a cut shows which part it took.
class PictureCropTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QImage picture(200, 100, QImage::Format_RGB32);
        QPainter painter(&picture);
        painter.fillRect(0, 0, 100, 50, red);
        painter.fillRect(100, 0, 100, 50, green);
        painter.fillRect(0, 50, 100, 50, blue);
        painter.fillRect(100, 50, 100, 50, white);
        painter.end();
        // A failed assertion here ends the test before its body runs, so no test works on a
        // missing source.
        ASSERT_TRUE(picture.save(source(), "png"));
    }

    QString source() const { return folder.filePath(QStringLiteral("ori.png")); }
    // Nothing creates this file during set-up, so the checks that it does not exist show that the
    // cut wrote nothing.
    QString target() const { return folder.filePath(QStringLiteral("cut.jpg")); }

    // JPEG is lossy, so each channel may be off by up to 7; alpha is ignored. Any two of the
    // fixture's colours differ by at least 170 in some channel, so the tolerance cannot mix them
    // up.
    static bool near(QRgb a, QColor b)
    {
        return std::abs(qRed(a) - b.red()) < 8 && std::abs(qGreen(a) - b.green()) < 8 && std::abs(qBlue(a) - b.blue()) < 8;
    }

    QTemporaryDir folder;
    const QColor red{220, 20, 20};
    const QColor green{20, 200, 40};
    const QColor blue{30, 40, 210};
    const QColor white{250, 250, 250};
};

TEST_F(PictureCropTest, aCutByRatiosIsWrittenAsJpegOfThatPart)
{
    // On 200 x 100 px these corners are (100, 0) and (200, 50), exactly the green quarter. This
    // test goes through the task; the others call cropFile directly.
    EXPECT_EQ(TestSupport::runTask(PictureCrop::downloadFormFileRectRatio(source(), QRectF(QPointF(0.5, 0), QPointF(1, 0.5)), target())),
              PictureCrop::Outcome::written);
    QImageReader reader(target());
    EXPECT_EQ(reader.format(), "jpeg");
    const QImage cut = reader.read();
    ASSERT_EQ(cut.size(), QSize(100, 50));
    // Samples near two opposite corners: a cut shifted well into a neighbouring quarter would show
    // another colour at one of them.
    EXPECT_TRUE(near(cut.pixel(5, 5), green));
    EXPECT_TRUE(near(cut.pixel(94, 44), green));
}

TEST_F(PictureCropTest, aRectangleReachingPastThePictureIsClampedToIt)
{
    // From the middle to one and a half times the size: only the bottom-right quarter exists.
    ASSERT_EQ(PictureCrop::cropFile(source(), QRectF(QPointF(0.5, 0.5), QPointF(1.5, 1.5)), target()),
              PictureCrop::Outcome::written);
    const QImage cut(target());
    ASSERT_EQ(cut.size(), QSize(100, 50));
    EXPECT_TRUE(near(cut.pixel(0, 0), white));
    EXPECT_TRUE(near(cut.pixel(99, 49), white));

    // Past the left and top edges: x runs from -50 to 50 and y from -100 to 75, which leaves 50 x
    // 75 px.
    ASSERT_EQ(PictureCrop::cropFile(source(), QRectF(QPointF(-0.25, -1), QPointF(0.25, 0.75)), target()),
              PictureCrop::Outcome::written);
    EXPECT_EQ(QImage(target()).size(), QSize(50, 75));
}

TEST_F(PictureCropTest, nothingLeftOfTheRectangleFailsAndWritesNoFile)
{
    // The fourth case spans 0.4 px of the 200, so no whole pixel is left. NaN compares false with
    // everything, so a check written as "reject if smaller" would let the last one through.
    const QRectF cases[] = {
        QRectF(QPointF(1.2, 0), QPointF(1.6, 1)),     // right of the picture
        QRectF(QPointF(0, -0.8), QPointF(1, -0.1)),   // above it
        QRectF(QPointF(0.5, 0), QPointF(0.5, 1)),     // no width
        QRectF(QPointF(0.5, 0), QPointF(0.502, 1)),   // less than one pixel wide
        QRectF(QPointF(0.8, 0.8), QPointF(0.2, 0.2)), // turned inside out
        QRectF(QPointF(qQNaN(), 0), QPointF(1, 1)),
    };
    for (const QRectF &ratios : cases) {
        SCOPED_TRACE(testing::Message() << ratios.left() << ' ' << ratios.top() << ' ' << ratios.right() << ' ' << ratios.bottom());
        EXPECT_EQ(PictureCrop::cropFile(source(), ratios, target()), PictureCrop::Outcome::nothingLeft);
        EXPECT_FALSE(QFile::exists(target()));
    }
}

TEST_F(PictureCropTest, anUnreadableSourceOrTargetIsAFailure)
{
    // The name says PNG but the content is text, so the suffix alone must not make it count as a
    // picture.
    QFile text(folder.filePath(QStringLiteral("notes.png")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    const QRectF whole(0, 0, 1, 1);
    EXPECT_EQ(PictureCrop::cropFile(text.fileName(), whole, target()), PictureCrop::Outcome::unreadable);
    EXPECT_EQ(PictureCrop::cropFile(folder.filePath(QStringLiteral("missing.png")), whole, target()),
              PictureCrop::Outcome::unreadable);
    EXPECT_FALSE(QFile::exists(target()));
    // The source is readable here and the target's folder does not exist, so only the writing can
    // fail.
    EXPECT_EQ(PictureCrop::cropFile(source(), whole, folder.filePath(QStringLiteral("no/such/cut.jpg"))),
              PictureCrop::Outcome::unwritable);
}

TEST_F(PictureCropTest, aJpegSourceIsCutToTheSameRectangle)
{
    const QString jpeg = folder.filePath(QStringLiteral("ori.jpg"));
    ASSERT_TRUE(QImage(source()).save(jpeg, "jpg", 95));
    ASSERT_EQ(PictureCrop::cropFile(jpeg, QRectF(QPointF(0, 0.5), QPointF(0.5, 1)), target()), PictureCrop::Outcome::written);
    const QImage cut(target());
    ASSERT_EQ(cut.size(), QSize(100, 50));
    // The middle of the cut lies far from the quarters' borders, where the source's own JPEG
    // coding blends colours.
    EXPECT_TRUE(near(cut.pixel(50, 25), blue));
}

// The cut goes to the engine as the picture the user's document exported: with its colour profile,
// from a PNG of 8 or 16 bits, plain or interlaced.
TEST_F(PictureCropTest, theCutKeepsThePicturesColourProfile)
{
    struct Case {
        const char *name;
        QImage::Format format;
        bool interlaced;
    };
    for (const Case &c : {Case{"8 bits", QImage::Format_RGB32, false}, Case{"16 bits", QImage::Format_RGBX64, false},
                          Case{"interlaced", QImage::Format_ARGB32, true}}) {
        SCOPED_TRACE(c.name);
        QImage picture(200, 100, c.format);
        picture.fill(green);
        // This tags the picture without converting its pixels, so the cut must carry both the same
        // channel values and the profile that gives them their meaning.
        picture.setColorSpace(QColorSpace::DisplayP3);
        QFile file(source());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.interlaced ? HostilePictures::interlacedPng(picture) : HostilePictures::encoded(picture, "png"));
        file.close();
        ASSERT_EQ(PictureCrop::cropFile(source(), QRectF(QPointF(0, 0), QPointF(0.5, 0.5)), target()),
                  PictureCrop::Outcome::written);
        const QImage cut = QImageReader(target()).read();
        ASSERT_EQ(cut.size(), QSize(100, 50));
        EXPECT_EQ(cut.colorSpace(), QColorSpace(QColorSpace::DisplayP3));
        EXPECT_TRUE(near(cut.pixel(50, 25), green));
    }
}

// The JPEG keeps 8 bits a channel, and so does the read of a PNG of 16: the cut holds what the cut
// of an 8-bit picture would, not twice that.
TEST_F(PictureCropTest, aCutOf16BitPicture_holdsWhatAnEightBitOneWould)
{
    QImage picture(2048, 2048, QImage::Format_RGBX64);
    picture.fill(QColor::fromRgba64(1234, 40000, 65000));
    picture.setColorSpace(QColorSpace::DisplayP3);
    ASSERT_TRUE(picture.save(source(), "png"));
    // Frees the test's own 32 MB of 16-bit pixels before the measurement starts.
    picture = QImage();
    const qint64 eightBitBytes = qint64(2048) * 2048 * 4;
    // Starts as a failure, so the check below passes only if the measured call assigned its
    // result.
    PictureCrop::Outcome outcome = PictureCrop::Outcome::unreadable;
    const qint64 rise =
        PeakMemory::riseDuring([&] { outcome = PictureCrop::cropFile(source(), QRectF(0, 0, 1, 1), target()); });
    ASSERT_EQ(outcome, PictureCrop::Outcome::written);
    const QImage cut = QImageReader(target()).read();
    ASSERT_EQ(cut.size(), QSize(2048, 2048));
    EXPECT_EQ(cut.colorSpace(), QColorSpace(QColorSpace::DisplayP3));
    EXPECT_TRUE(near(cut.pixel(1000, 1000), QColor::fromRgba64(1234, 40000, 65000)));
    if (PeakMemory::meaningful) {
        // One 8-bit copy is 16 MB, so the bound is 24 MB; a single copy at 16 bits a channel would
        // take 32 MB and fail.
        EXPECT_LT(rise, eightBitBytes * 3 / 2) << "the cut held " << (rise >> 20) << " MB";
    }
}

struct PixelCase {
    QRectF ratios;
    QSize size;
    QRect expected;
};

TEST(PictureCropRect, edgesAreCutTowardZeroAndClamped)
{
    // In the first case a third of 100 px is 33.33, giving a start of 33 and a width of 33. The
    // 1e300 case needs clamping while the value is still floating point, since converting a double
    // beyond int's range is undefined. A picture without pixels gives the empty rectangle.
    const PixelCase cases[] = {
        {QRectF(QPointF(1.0 / 3, 0), QPointF(2.0 / 3, 1)), QSize(100, 10), QRect(33, 0, 33, 10)},
        {QRectF(QPointF(0.999, 0.999), QPointF(1, 1)), QSize(8192, 8192), QRect(8183, 8183, 8, 8)},
        {QRectF(QPointF(-0.5, 0.25), QPointF(0.5, 0.75)), QSize(100, 100), QRect(0, 25, 50, 50)},
        {QRectF(QPointF(0, 0), QPointF(1e300, 1)), QSize(100, 100), QRect(0, 0, 100, 100)},
        {QRectF(QPointF(0, 0), QPointF(1, 1)), QSize(0, 0), QRect()},
    };
    for (const PixelCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.ratios.left() << ' ' << c.ratios.right() << ' ' << c.size.width());
        EXPECT_EQ(PictureCrop::pixelRect(c.ratios, c.size), c.expected);
    }
}

} // namespace
