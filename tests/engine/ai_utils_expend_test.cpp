// Widening an input picture to the size an engine works at: the picture at the top-left, a
// 2-pixel fringe of its own edge, the fill colour elsewhere.
#include "engine/ai_utils.h"

#include "hostile_pictures.h"
#include "picture/picture_limits.h"
#include "picture_fixtures.h"
#include "support/log_capture.h"
#include "support/test_support.h"

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

using TestSupport::runTask;
namespace Fx = PictureFixtures;

namespace {

const QRgb red = qRgb(255, 0, 0);
const QRgb blue = qRgb(0, 0, 255);
const QRgb grey = 0xFF717171;

class ExpendImageTest : public testing::Test {
protected:
    void SetUp() override
    {
        PictureLimits::install();
        ASSERT_TRUE(folder.isValid());
    }
    bool expend(const QByteArray &bytes, QSizeF from, QSizeF to, const QString &output, QColor fill)
    {
        return runTask(AIUtils::expendImage(bytes, from, to, output, fill), 60000);
    }
    QTemporaryDir folder;
};

// The fixture has a 4 px red right edge and a 4 px blue bottom edge (the corner red). JPEG moves
// a pixel at a sharp edge a long way, so with JPEG on either side each pixel need only be nearer
// its colour than the colour across the edge.
TEST_F(ExpendImageTest, realFixtures_widenWithTheEdgeFringeAndTheFillColour)
{
    struct Case {
        const char *name;
        QString source;
        QString output;
        QRgb fill;
        QByteArray format;
    };
    const std::vector<Case> cases{
        {"PNG on white", QStringLiteral("selection.png"), QStringLiteral("wide.png"), qRgb(255, 255, 255), "png"},
        {"PNG on grey", QStringLiteral("selection.png"), QStringLiteral("wide.png"), grey, "png"},
        {"PNG into JPEG", QStringLiteral("selection.png"), QStringLiteral("wide.jpg"), grey, "jpeg"},
        {"JPEG on white", QStringLiteral("selection.jpg"), QStringLiteral("wide.png"), qRgb(255, 255, 255), "png"},
        // Only ".jpg" makes JPEG here.
        {"JPEG into a name ending in jpg", QStringLiteral("selection.jpg"), QStringLiteral("widejpg"), grey, "png"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString output = folder.filePath(c.output);
        const QSizeF size = *AIUtils::adapterAISizeOther(QSizeF(364, 273));
        ASSERT_TRUE(expend(Fx::readAll(Fx::path(c.source)), QSizeF(364, 273), size, output, QColor::fromRgba(c.fill)));

        QImageReader reader(output);
        EXPECT_EQ(reader.format(), c.format);
        const QImage wide = reader.read();
        ASSERT_EQ(wide.size(), QSize(512, 392));
        const QImage source(Fx::path(c.source));
        const bool lossless = c.format == "png" && c.source.endsWith(QLatin1String("png"));
        if (lossless)
            EXPECT_EQ(Fx::largestDistance(wide.copy(0, 0, 364, 273), source), 0);
        else
            EXPECT_LE(Fx::meanDistance(wide.copy(0, 0, 364, 273), source), 2.0);
        // Whether the pixel at `at` shows `expected` rather than `across`, the colour beyond the edge.
        auto shows = [&](QPoint at, QRgb expected, QRgb across) {
            const int distance = Fx::channelDistance(wide.pixel(at), expected);
            return lossless ? distance == 0 : distance < Fx::channelDistance(wide.pixel(at), across);
        };
        for (const int y : {0, 100, 272}) {
            EXPECT_TRUE(shows({364, y}, red, c.fill)) << y;
            EXPECT_TRUE(shows({365, y}, red, c.fill)) << y;
            EXPECT_TRUE(shows({366, y}, c.fill, red)) << y;
        }
        for (const int x : {0, 200, 359}) {
            EXPECT_TRUE(shows({x, 273}, blue, c.fill)) << x;
            EXPECT_TRUE(shows({x, 274}, blue, c.fill)) << x;
            EXPECT_TRUE(shows({x, 275}, c.fill, blue)) << x;
        }
        // The fringe's corner, where JPEG blurs red, blue and the fill together.
        if (lossless) {
            EXPECT_TRUE(shows({365, 274}, red, c.fill));
        }
        EXPECT_TRUE(shows({366, 275}, c.fill, red));
        EXPECT_LE(Fx::channelDistance(wide.pixel(511, 391), c.fill), lossless ? 0 : 4);
        EXPECT_LE(Fx::channelDistance(wide.pixel(450, 10), c.fill), lossless ? 0 : 4);
    }
}

// The widened input keeps the depth and the colour profile of the picture it is made of, from a
// plain or an interlaced PNG.
TEST_F(ExpendImageTest, theWidenedPictureKeepsTheDepthAndColourProfileItCameWith)
{
    struct Case {
        const char *name;
        QImage::Format format;  // of the exported picture, Display P3
        bool interlaced;
        bool deep;  // 16 bits a channel in the widened picture
    };
    const QColor colour = QColor::fromRgba64(1234, 40000, 65000);
    for (const Case &c : {Case{"16 bits", QImage::Format_RGBX64, false, true},
                          Case{"16 bits with alpha", QImage::Format_RGBA64, false, true},
                          Case{"8 bits interlaced", QImage::Format_ARGB32, true, false}}) {
        SCOPED_TRACE(c.name);
        QImage exported(100, 80, c.format);
        exported.fill(colour);
        exported.setColorSpace(QColorSpace::DisplayP3);
        const QByteArray bytes =
            c.interlaced ? HostilePictures::interlacedPng(exported) : HostilePictures::encoded(exported, "png");
        const QString output = folder.filePath(QStringLiteral("wide.png"));
        ASSERT_TRUE(expend(bytes, QSizeF(100, 80), QSizeF(128, 96), output, Qt::white));
        const QImage wide = QImageReader(output).read();
        ASSERT_EQ(wide.size(), QSize(128, 96));
        EXPECT_EQ(wide.colorSpace(), QColorSpace(QColorSpace::DisplayP3));
        EXPECT_EQ(wide.depth() == 64, c.deep);
        if (c.deep) {
            // Within what a smooth scaling moves it, far nearer than the nearest 8-bit value.
            EXPECT_LE(Fx::channelDistance64(wide.pixelColor(5, 5).rgba64(), colour.rgba64()), 4);
        }
    }
}

TEST_F(ExpendImageTest, writesOneLogLineWithBothSizes)
{
    LogCapture log;
    ASSERT_TRUE(expend(Fx::readAll(Fx::path(QStringLiteral("selection.png"))), QSizeF(364, 273), QSizeF(512, 392),
                       folder.filePath(QStringLiteral("wide.png")), Qt::white));
    EXPECT_TRUE(log.contains(QStringLiteral("expendImage oriSize:Size(364.0, 273.0), newSize: Size(512.0, 392.0)")));
}

TEST_F(ExpendImageTest, at8192Px_thePictureStaysInPlaceAndTheFringeRepeatsItsEdge)
{
    const QImage picture = Fx::positionPicture(8190, 8180);
    const QString source = folder.filePath(QStringLiteral("big.png"));
    Fx::save(picture, source, "png");
    const QString output = folder.filePath(QStringLiteral("wide.png"));
    ASSERT_TRUE(expend(Fx::readAll(source), QSizeF(8190, 8180), QSizeF(8192, 8192), output, Qt::white));
    const QImage wide(output);
    ASSERT_EQ(wide.size(), QSize(8192, 8192));
    for (const QPoint at : {QPoint(0, 0), QPoint(8189, 0), QPoint(0, 8179), QPoint(8189, 8179), QPoint(4097, 2050)})
        EXPECT_EQ(wide.pixel(at), Fx::positionColour(at.x(), at.y())) << at.x() << "," << at.y();
    // A fringe pixel repeats a pixel of the last few columns or rows near it.
    auto fromTheEdge = [&](QPoint at) {
        for (int x = std::max(0, at.x() - 6); x <= std::min(8189, at.x() + 2); ++x)
            for (int y = std::max(0, at.y() - 6); y <= std::min(8179, at.y() + 2); ++y)
                if (wide.pixel(at) == Fx::positionColour(x, y))
                    return x >= 8185 || y >= 8175;
        return false;
    };
    for (const QPoint at : {QPoint(8190, 0), QPoint(8191, 4000), QPoint(100, 8180), QPoint(6000, 8181)})
        EXPECT_TRUE(fromTheEdge(at)) << at.x() << "," << at.y();
    EXPECT_EQ(wide.pixel(100, 8182), qRgb(255, 255, 255));
    EXPECT_EQ(wide.pixel(8191, 8191), qRgb(255, 255, 255));
}

TEST_F(ExpendImageTest, unusableInput_failsAndWritesNothing)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        QSizeF from;
        QSizeF to;
    };
    const QByteArray picture = Fx::readAll(Fx::path(QStringLiteral("selection.png")));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Case> cases{
        {"bytes that are no picture", "not a picture", {364, 273}, {512, 392}},
        {"no bytes", {}, {364, 273}, {512, 392}},
        {"zero width", picture, {364, 273}, {0, 392}},
        {"below one pixel", picture, {364, 273}, {512, 0.5}},
        {"negative height", picture, {364, 273}, {512, -392}},
        {"not a number", picture, {364, 273}, {nan, 392}},
        {"above any picture", picture, {364, 273}, {1e9, 392}},
        {"source size not a number", picture, {nan, 273}, {512, 392}},
    };
    const QString output = folder.filePath(QStringLiteral("wide.png"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(expend(c.bytes, c.from, c.to, output, Qt::white));
        EXPECT_FALSE(QFile::exists(output));
    }
    // A folder holds the output's name.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("wide.png")));
    EXPECT_FALSE(expend(picture, {364, 273}, {512, 392}, output, Qt::white));
}

TEST_F(ExpendImageTest, fromFile_copiesAtEqualSizesWidensWithWhiteAndSkipsAMissingFile)
{
    const QString jpeg = Fx::path(QStringLiteral("selection.jpg"));
    const QString output = folder.filePath(QStringLiteral("out.png"));

    // Equal sizes: the bytes as they are, whatever the output's name says.
    ASSERT_TRUE(runTask(AIUtils::expendImageFromFile(jpeg, {364, 273}, {364, 273}, output)));
    EXPECT_EQ(Fx::readAll(output), Fx::readAll(jpeg));

    ASSERT_TRUE(runTask(AIUtils::expendImageFromFile(jpeg, {364, 273}, {512, 392}, output)));
    const QImage wide(output);
    ASSERT_EQ(wide.size(), QSize(512, 392));
    EXPECT_EQ(wide.pixel(500, 380), qRgb(255, 255, 255));

    const QString missingOutput = folder.filePath(QStringLiteral("none.png"));
    EXPECT_TRUE(runTask(AIUtils::expendImageFromFile(folder.filePath(QStringLiteral("missing.png")), {364, 273},
                                                     {512, 392}, missingOutput)));
    EXPECT_FALSE(QFile::exists(missingOutput));
}

} // namespace
