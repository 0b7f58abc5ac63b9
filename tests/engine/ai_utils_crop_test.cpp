// The result picture of a generation, cut from the engine's raw output by the geometry of
// "config.json".
#include "engine/ai_utils.h"

#include "core/json.h"
#include "hostile_pictures.h"
#include "model/params.h"
#include "model/ps_config.h"
#include "picture/picture_limits.h"
#include "picture_fixtures.h"
#include "support/test_support.h"

#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>
#include <optional>

using TestSupport::runTask;
namespace Fx = PictureFixtures;

namespace {

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

PSConfig geometry(QList<double> selection, QList<double> widened, Json extra = Json::object())
{
    PSConfig config;
    config.size_ai = std::move(selection);
    config.size_expend = std::move(widened);
    config.extraData = std::move(extra);
    return config;
}

class CropImageTest : public testing::Test {
protected:
    void SetUp() override
    {
        PictureLimits::install();
        ASSERT_TRUE(folder.isValid());
    }

    Params params(const QString &aiFileName = QStringLiteral("ai.png")) const
    {
        Params result;
        result.outputFolder = folder.path() + QLatin1Char('/');
        result.ai_file_name = aiFileName;
        return result;
    }
    QString raw(const QString &aiFileName = QStringLiteral("ai.png")) const
    {
        return folder.filePath(QStringLiteral("temp_") + aiFileName);
    }
    QString result(const QString &aiFileName = QStringLiteral("ai.png")) const { return folder.filePath(aiFileName); }

    bool crop(const Params &p, const PSConfig &config) { return runTask(AIUtils::cropImage(p, config), 60000); }

    QTemporaryDir folder;
};

TEST_F(CropImageTest, nothingWidened_copiesTheRawOutputByteForByte)
{
    struct Case {
        const char *name;
        PSConfig config;
    };
    const std::vector<Case> cases{
        {"not widened", geometry({364, 273}, {0, 0})},
        {"one side zero", geometry({364, 273}, {368, 0})},
        {"widened to its own size", geometry({364, 273}, {364.0, 273.0})},
        // The plug-in's file as it comes: only the adapted operations set a widened size.
        {"no widened size", geometry({364, 273}, {})},
    };
    const QByteArray rawBytes = Fx::readAll(Fx::path(QStringLiteral("selection.jpg")));
    ASSERT_FALSE(rawBytes.isEmpty());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeAll(raw(), rawBytes);
        writeAll(result(), "an older result");
        EXPECT_TRUE(crop(params(), c.config));
        EXPECT_EQ(Fx::readAll(result()), rawBytes);
    }
}

TEST_F(CropImageTest, nothingWidenedAndNoRawOutput_succeedsAndKeepsTheEnginesOwnResult)
{
    writeAll(result(), "the engine wrote the result itself");
    EXPECT_TRUE(crop(params(), geometry({512, 512}, {0, 0})));
    EXPECT_EQ(Fx::readAll(result()), "the engine wrote the result itself");
}

TEST_F(CropImageTest, widened_keepsTheTopLeftSelectionTimesTheEnginesFactor)
{
    struct Case {
        const char *name;
        const char *rawFormat;
        QString aiFileName;
        Json extra;
        QSize expected;
        QByteArray resultFormat;
    };
    const std::vector<Case> cases{
        {"PNG, no factor", "png", QStringLiteral("ai.png"), Json::object(), {512, 682}, "png"},
        {"PNG, factor 2", "png", QStringLiteral("ai.png"), Json{{"fixScale", 2}}, {1024, 1364}, "png"},
        {"PNG, factor 4", "png", QStringLiteral("ai.png"), Json{{"fixScale", 4}}, {2048, 2728}, "png"},
        {"JPEG, factor 2", "jpg", QStringLiteral("ai.jpg"), Json{{"fixScale", 2}}, {1024, 1364}, "jpeg"},
        // Only the end of the name counts: no dot is needed for JPEG.
        {"PNG into a name ending in jpg", "png", QStringLiteral("aijpg"), Json{{"fixScale", 2}}, {1024, 1364}, "jpeg"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int scale = c.extra.value("fixScale", 1);
        const bool lossless = qstrcmp(c.rawFormat, "png") == 0 && c.resultFormat == "png";
        const QImage engineOutput = lossless ? Fx::positionPicture(512 * scale, 688 * scale)
                                             : Fx::gradientPicture(512 * scale, 688 * scale);
        Fx::save(engineOutput, raw(c.aiFileName), c.rawFormat);

        ASSERT_TRUE(crop(params(c.aiFileName), geometry({512, 682}, {512, 688}, c.extra)));
        QImageReader reader(result(c.aiFileName));
        EXPECT_EQ(reader.format(), c.resultFormat);
        const QImage cut = reader.read();
        ASSERT_EQ(cut.size(), c.expected);
        const QImage expected = QImageReader(raw(c.aiFileName)).read().copy(QRect(QPoint(0, 0), c.expected));
        EXPECT_LE(Fx::largestDistance(cut, expected), lossless ? 0 : 6);
    }
}

TEST_F(CropImageTest, realFixtures_cutTheSelectionOffTheWidenedEdges)
{
    for (const QString &name : {QStringLiteral("selection.png"), QStringLiteral("selection.jpg")}) {
        SCOPED_TRACE(name.toStdString());
        const QString aiFileName = QStringLiteral("ai.") + name.section(QLatin1Char('.'), 1);
        QFile::remove(raw(aiFileName));
        ASSERT_TRUE(QFile::copy(Fx::path(name), raw(aiFileName)));
        // The fixture's 4 px red right edge and blue bottom edge play the widened margin.
        ASSERT_TRUE(crop(params(aiFileName), geometry({360, 269}, {364, 273})));
        const QImage cut(result(aiFileName));
        ASSERT_EQ(cut.size(), QSize(360, 269));
        const QImage source(Fx::path(name));
        if (name.endsWith(QLatin1String("png"))) {
            EXPECT_EQ(Fx::largestDistance(cut, source.copy(0, 0, 360, 269)), 0);
        } else {
            const double mean = Fx::meanDistance(cut, source.copy(0, 0, 360, 269));
            EXPECT_GE(mean, 0);
            EXPECT_LE(mean, 2.0);
        }
        EXPECT_LE(Fx::channelDistance(cut.pixel(2, 2), qRgb(255, 255, 0)), 8);
        EXPECT_GT(Fx::channelDistance(cut.pixel(359, 100), qRgb(255, 0, 0)), 100);
        EXPECT_GT(Fx::channelDistance(cut.pixel(100, 268), qRgb(0, 0, 255)), 100);
    }
}

TEST_F(CropImageTest, rawOutputSmallerThanTheCut_leavesTheMissingPartTransparent)
{
    Fx::save(Fx::positionPicture(100, 80), raw(), "png");
    ASSERT_TRUE(crop(params(), geometry({120, 90}, {128, 96})));
    const QImage cut(result());
    ASSERT_EQ(cut.size(), QSize(120, 90));
    EXPECT_EQ(cut.pixel(99, 79), Fx::positionColour(99, 79));
    EXPECT_EQ(qAlpha(cut.pixel(100, 10)), 0);
    EXPECT_EQ(qAlpha(cut.pixel(10, 80)), 0);
}

// Geometry comes from a file anyone can edit: what cannot size a picture fails the crop, and no
// result is written.
TEST_F(CropImageTest, unusableGeometry_failsAndWritesNothing)
{
    struct Case {
        const char *name;
        PSConfig config;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<Case> cases{
        {"widened size of one number", geometry({512, 512}, {512})},
        {"selection of one number", geometry({512}, {512, 520})},
        {"negative widened side", geometry({512, 512}, {-8, 520})},
        {"widened side not a number", geometry({512, 512}, {nan, 520})},
        {"zero selection", geometry({0, 512}, {512, 520})},
        {"negative selection", geometry({-512, 512}, {512, 520})},
        {"infinite selection", geometry({inf, 512}, {512, 520})},
        {"selection above any picture", geometry({1e9, 512}, {1e9 + 8, 520})},
        {"cut above any picture", geometry({5000, 512}, {5008, 520}, Json{{"fixScale", 4}})},
        {"selection below one pixel", geometry({0.4, 0.4}, {8, 8})},
        {"fractional factor", geometry({128, 128}, {128, 136}, Json{{"fixScale", 1.5}})},
        {"whole factor written as a real", geometry({128, 128}, {128, 136}, Json{{"fixScale", 2.0}})},
        {"factor as text", geometry({128, 128}, {128, 136}, Json{{"fixScale", "2"}})},
        {"zero factor", geometry({128, 128}, {128, 136}, Json{{"fixScale", 0}})},
        {"negative factor", geometry({128, 128}, {128, 136}, Json{{"fixScale", -2}})},
        {"huge factor", geometry({128, 128}, {128, 136}, Json{{"fixScale", 1 << 30}})},
    };
    Fx::save(Fx::positionPicture(256, 256), raw(), "png");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(crop(params(), c.config));
        EXPECT_FALSE(QFile::exists(result()));
    }
}

TEST_F(CropImageTest, aCutWithoutAPicture_fails)
{
    const PSConfig widened = geometry({120, 90}, {128, 96});
    // No raw output at all.
    EXPECT_FALSE(crop(params(), widened));
    // Bytes that are no picture.
    writeAll(raw(), "not a picture");
    EXPECT_FALSE(crop(params(), widened));
    EXPECT_FALSE(QFile::exists(result()));
    // A result that cannot be written: a folder holds its name.
    Fx::save(Fx::positionPicture(128, 96), raw(), "png");
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("ai.png")));
    EXPECT_FALSE(crop(params(), widened));
}

// What goes into the user's document keeps the depth and the colour profile the engine's result
// came with, whether it is cut, scaled back or padded, written as PNG or JPEG, from a plain or an
// interlaced PNG.
TEST_F(CropImageTest, theResultKeepsTheDepthAndColourProfileItCameWith)
{
    struct Case {
        const char *name;
        QImage::Format format;  // of the engine's result, all Display P3
        QSize size;
        bool interlaced;
        PSConfig config;
        QString aiFileName;
        QSize expected;
        bool deep;  // 16 bits a channel in the result
    };
    const std::vector<Case> cases{
        {"16 bits, cut", QImage::Format_RGBX64, {128, 96}, false, geometry({120, 90}, {128, 96}),
         QStringLiteral("ai.png"), {120, 90}, true},
        {"16 bits with alpha, scaled back", QImage::Format_RGBA64, {128, 96}, false, geometry({160, 120}, {128, 96}),
         QStringLiteral("ai.png"), {160, 120}, true},
        {"16 bits, padded", QImage::Format_RGBX64, {100, 80}, false, geometry({120, 90}, {128, 96}),
         QStringLiteral("ai.png"), {120, 90}, true},
        {"8 bits, cut into JPEG", QImage::Format_RGB32, {128, 96}, false, geometry({120, 90}, {128, 96}),
         QStringLiteral("ai.jpg"), {120, 90}, false},
        {"8 bits interlaced, cut", QImage::Format_ARGB32, {128, 96}, true, geometry({120, 90}, {128, 96}),
         QStringLiteral("ai.png"), {120, 90}, false},
    };
    // 16-bit channels that are no multiple of 257: a round trip through 8 bits changes them.
    const QColor colour = QColor::fromRgba64(1234, 40000, 65000);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QImage engineOutput(c.size, c.format);
        engineOutput.fill(colour);
        engineOutput.setColorSpace(QColorSpace::DisplayP3);
        if (c.interlaced)
            writeAll(raw(c.aiFileName), HostilePictures::interlacedPng(engineOutput));
        else
            ASSERT_TRUE(engineOutput.save(raw(c.aiFileName), "png"));

        ASSERT_TRUE(crop(params(c.aiFileName), c.config));
        const QImage inserted = QImageReader(result(c.aiFileName)).read();
        ASSERT_EQ(inserted.size(), c.expected);
        EXPECT_EQ(inserted.colorSpace(), QColorSpace(QColorSpace::DisplayP3));
        EXPECT_EQ(inserted.depth() == 64, c.deep);
        if (c.deep) {
            // Within what a smooth scaling moves it, far nearer than the nearest 8-bit value.
            EXPECT_LE(Fx::channelDistance64(inserted.pixelColor(5, 5).rgba64(), colour.rgba64()), 4);
        }
    }
}

TEST_F(CropImageTest, at8192Px_theCutKeepsEveryPixelInPlace)
{
    struct Case {
        const char *format;
        QString aiFileName;
    };
    for (const Case &c : {Case{"png", QStringLiteral("ai.png")}, Case{"jpg", QStringLiteral("ai.jpg")}}) {
        SCOPED_TRACE(c.format);
        const bool png = qstrcmp(c.format, "png") == 0;
        const QImage engineOutput = png ? Fx::positionPicture(8192, 8192) : Fx::gradientPicture(8192, 8192);
        Fx::save(engineOutput, raw(c.aiFileName), c.format);
        ASSERT_TRUE(crop(params(c.aiFileName), geometry({2046, 2047}, {2048, 2048}, Json{{"fixScale", 4}})));
        const QImage cut(result(c.aiFileName));
        ASSERT_EQ(cut.size(), QSize(8184, 8188));
        const int tolerance = png ? 0 : 6;
        for (const QPoint at : {QPoint(0, 0), QPoint(8183, 0), QPoint(0, 8187), QPoint(8183, 8187), QPoint(4100, 3001)}) {
            SCOPED_TRACE(at.x());
            EXPECT_LE(Fx::channelDistance(cut.pixel(at), engineOutput.pixel(at)), tolerance);
        }
    }
}

// Translucent pixels of every alpha, in the same colours at 8 and at 16 bits a channel (each
// 16-bit channel a multiple of 257), Display P3 or without a profile.
QImage translucentPicture(QSize size, bool deep, bool profiled)
{
    QImage picture(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, qRgba(255 - x, 179 - y, (x * 7 + y * 3) % 256, (x * 11 + y * 5) % 256));
    picture.setPixel(3, 3, qRgba(255, 179, 117, 181));
    if (profiled)
        picture.setColorSpace(QColorSpace::DisplayP3);
    return deep ? picture.convertToFormat(QImage::Format_RGBA64) : picture;
}

// The largest difference of a channel of two pictures of one size, premultiplied at 8 bits: what
// each pixel lays on what lies below it, whatever the depth (a transparent pixel has no colour).
int premultipliedDistance(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return 256;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb one = a.pixelColor(x, y).rgba64().premultiplied().toArgb32();
            const QRgb other = b.pixelColor(x, y).rgba64().premultiplied().toArgb32();
            largest = std::max(largest, Fx::channelDistance(one, other));
        }
    }
    return largest;
}

// A translucent picture comes out of each of the ways a result or an input is made the same at 16
// bits a channel as at 8, keeping its depth and colour profile.
TEST_F(CropImageTest, translucentPicturesAt16Bits_comeOutAsAt8Bits_withTheirDepthAndProfile)
{
    struct Case {
        const char *name;
        QSize source;
        std::optional<PSConfig> cut;  // else the picture is widened to 128 x 96
    };
    const std::vector<Case> cases{
        {"cut", {128, 96}, geometry({120, 90}, {128, 96})},
        {"padded cut", {100, 80}, geometry({120, 90}, {128, 96})},
        {"scaled cut", {128, 96}, geometry({160, 120}, {128, 96})},
        {"expand", {100, 80}, std::nullopt},
    };
    // The case's result from `picture`, as Qt's reader reads it back.
    auto through = [&](const Case &c, const QImage &picture) {
        QFile::remove(result());
        const QByteArray bytes = HostilePictures::encoded(picture, "png");
        if (c.cut) {
            writeAll(raw(), bytes);
            EXPECT_TRUE(crop(params(), *c.cut));
        } else {
            EXPECT_TRUE(runTask(AIUtils::expendImage(bytes, QSizeF(c.source), QSizeF(128, 96), result(), Qt::white),
                                60000));
        }
        return QImageReader(result()).read();
    };
    for (const Case &c : cases) {
        for (const bool profiled : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (profiled ? ", Display P3" : ", no profile"));
            const QImage shallow = through(c, translucentPicture(c.source, false, profiled));
            const QImage deep = through(c, translucentPicture(c.source, true, profiled));
            ASSERT_FALSE(shallow.isNull());
            ASSERT_FALSE(deep.isNull());
            EXPECT_LE(premultipliedDistance(deep, shallow), 1);
            EXPECT_EQ(shallow.depth(), 32);
            EXPECT_EQ(deep.depth(), 64);
            const QColorSpace expected = profiled ? QColorSpace(QColorSpace::DisplayP3) : QColorSpace();
            EXPECT_EQ(shallow.colorSpace(), expected);
            EXPECT_EQ(deep.colorSpace(), expected);
        }
    }
}

} // namespace

// An export longer than the engine's largest side goes to the engine scaled down whole and comes
// back at its own size: never its top-left corner padded with transparency.
TEST_F(CropImageTest, exportBeyondTheEnginesSize_isScaledDownForTheEngineAndTheResultScaledBack)
{
    struct Case {
        QSize exported;
    };
    for (const Case c : {Case{{1600, 1200}}, Case{{1100, 300}}, Case{{700, 1500}}}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(c.exported.width()).arg(c.exported.height()).toStdString());
        // Four quadrants of their own colour show where each part of the picture went.
        QImage exported(c.exported, QImage::Format_RGB32);
        const int halfW = c.exported.width() / 2;
        const int halfH = c.exported.height() / 2;
        const QRgb colours[4] = {qRgb(220, 30, 30), qRgb(30, 220, 30), qRgb(30, 30, 220), qRgb(230, 230, 30)};
        for (int y = 0; y < exported.height(); ++y)
            for (int x = 0; x < exported.width(); ++x)
                exported.setPixel(x, y, colours[(y >= halfH) * 2 + (x >= halfW)]);
        const QString origin = folder.filePath(QStringLiteral("origin.png"));
        ASSERT_TRUE(exported.save(origin));

        const QSizeF source(c.exported);
        const QSizeF engineSize = *AIUtils::adapterAISizeOther(source);
        ASSERT_TRUE(runTask(AIUtils::expendImageFromFile(origin, source, engineSize, raw()), 60000));
        const QImage sent(raw());
        ASSERT_EQ(sent.size(), engineSize.toSize());
        // The whole picture is on the canvas: its far quadrant reaches the canvas' far side.
        if (c.exported.width() >= c.exported.height())
            EXPECT_EQ(sent.pixel(sent.width() - 3, 2), colours[1]);
        else
            EXPECT_EQ(sent.pixel(2, sent.height() - 3), colours[2]);

        // The engine answers at the size it was asked for; the result is the export's size again.
        ASSERT_TRUE(crop(params(), geometry({source.width(), source.height()}, {engineSize.width(), engineSize.height()})));
        const QImage back(result());
        ASSERT_EQ(back.size(), c.exported);
        EXPECT_FALSE(back.hasAlphaChannel() && back.pixelColor(back.width() - 1, back.height() - 1).alpha() < 255);
        const QPoint inside[4] = {{halfW / 2, halfH / 2},
                                  {halfW + halfW / 2, halfH / 2},
                                  {halfW / 2, halfH + halfH / 2},
                                  {halfW + halfW / 2, halfH + halfH / 2}};
        for (int q = 0; q < 4; ++q)
            EXPECT_LE(Fx::channelDistance(back.pixel(inside[q]), colours[q]), 6) << q;
        EXPECT_LE(Fx::channelDistance(back.pixel(back.width() - 1, back.height() - 1), colours[3]), 40);
    }
}
