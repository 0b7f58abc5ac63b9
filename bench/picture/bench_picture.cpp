// The crop and expand window's cut of a picture file: read, cut by ratios, write as JPEG at
// quality 100. Sizes are square sides in pixels of the source; the cut is its middle half. PNG
// sources (8 or 16 bits a channel) decode only the rows down to the cut's last, at 8 bits; JPEG
// sources decode only the cut's lines.
// scripts/bench --smoke leaves the 8192 px cases out.
//
// Then pictures shaped for the worst case of the way in for pictures, each read as a tile of the
// window's picture loader: its time, what the read raised the peak by, and what the tile holds.
// Then ordinary JPEGs through the picture door beside Qt's own reader, ordinary PNG, WebP and BMP
// files through the door, and the PNG reader itself: a small PNG whose compressed pixels go on
// with gigabytes of zeros after the last row, and an interlaced PNG and a palette PNG read whole at
// their own size.
#include "bench_main.h"
#include "bench_memory.h"
#include "hostile_pictures.h"

#include "picture/picture_covering.h"
#include "picture/picture_crop.h"
#include "picture/picture_header.h"
#include "picture/picture_limits.h"
#include "picture/picture_region.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <string>
#include <tuple>

#include <malloc.h>

namespace {

// A picture of `side` px a side with gradients and edges, so that encoders do real work.
QImage gradientsAndLines(int side)
{
    QImage picture(side, side, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, side, side);
    gradient.setColorAt(0, QColor(0xFF04F1F4));
    gradient.setColorAt(1, QColor(0xFF5A87FE));
    painter.fillRect(picture.rect(), gradient);
    painter.setPen(QPen(Qt::white, 3));
    for (int at = 0; at < side; at += 64)
        painter.drawLine(at, 0, side - at, side);
    painter.end();
    return picture;
}

// gradientsAndLines(side) in a file of `format`; a PNG at 16 bits a channel where `deep`.
QString writeSource(const QTemporaryDir &folder, int side, const char *format, bool deep = false)
{
    QImage picture = gradientsAndLines(side);
    const QString path = folder.filePath(QStringLiteral("source.") + QLatin1String(format));
    if (deep)
        picture.convertTo(QImage::Format_RGBX64);
    picture.save(path, format, 90);
    return path;
}

// peak_rise_MB: the most a cut held beyond what was held before it.
void crop(benchmark::State &state, const char *format, bool deep = false)
{
    const int side = static_cast<int>(state.range(0));
    QTemporaryDir folder;
    const QString source = writeSource(folder, side, format, deep);
    const QString target = folder.filePath(QStringLiteral("cut.jpg"));
    const QRectF middle(QPointF(0.25, 0.25), QPointF(0.75, 0.75));
    qint64 rise = 0;
    for (auto _ : state) {
        // What the last cut freed goes back first: else it is resident before the next one starts.
        malloc_trim(0);
        rise = std::max(rise, BenchMemory::peakRiseKb([&] {
            if (PictureCrop::cropFile(source, middle, target) != PictureCrop::Outcome::written)
                state.SkipWithError("the cut failed");
        }));
    }
    state.counters["peak_rise_MB"] = double(rise) / 1024;
}

void BM_CropPng(benchmark::State &state)
{
    crop(state, "png");
}
BENCHMARK(BM_CropPng)->Arg(1024)->Arg(4096)->Arg(8192)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same from a PNG of 16 bits a channel: the JPEG keeps 8, and so does the read.
void BM_CropPng16(benchmark::State &state)
{
    crop(state, "png", true);
}
BENCHMARK(BM_CropPng16)->Arg(1024)->Arg(4096)->Arg(8192)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CropJpeg(benchmark::State &state)
{
    crop(state, "jpg");
}
BENCHMARK(BM_CropJpeg)->Arg(1024)->Arg(4096)->Arg(8192)->Unit(benchmark::kMillisecond)->UseRealTime();

enum class Shape {
    wide,
    tall,
    comments,
    subBlocks,
    commentsAfterTheScan,
    commentsBehindAStrayByte,
    commentsBehindAnEmptyComment,
    commentsBehindAStuffedZero,
    repeatedScans2800,
    repeatedScans8192,
    scans380,
    profileOf1Mb,
    profileOf66Mb,
    photo8192,
    repeatedDc8192,
    repeatedDcCmyk8192,
    scanForEachCoefficient8192,
    photoAtTheTileBound,
    repeatedDcAtTheTileBound,
};

// A picture of `side` px with what a photo has for a JPEG's coder: smooth gradients, edges and a
// texture of waves across it.
QImage photo(int side)
{
    QImage picture(side, side, QImage::Format_RGB32);
    {
        QPainter painter(&picture);
        QLinearGradient gradient(0, 0, side, side);
        gradient.setColorAt(0, QColor(0xFF04F1F4));
        gradient.setColorAt(0.5, QColor(0xFFE0A040));
        gradient.setColorAt(1, QColor(0xFF5A87FE));
        painter.fillRect(picture.rect(), gradient);
        painter.setPen(QPen(QColor(20, 30, 60), 5));
        for (int at = 0; at < side; at += 193)
            painter.drawLine(at, 0, side - at, side);
    }
    for (int y = 0; y < side; ++y) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < side; ++x) {
            const int wave = int(6 * std::sin(x * 0.05) * std::cos(y * 0.031));
            const QRgb p = line[x];
            line[x] = qRgb(std::clamp(qRed(p) + wave, 0, 255), std::clamp(qGreen(p) + wave, 0, 255),
                           std::clamp(qBlue(p) - wave, 0, 255));
        }
    }
    return picture;
}

// The JPEG coding of the photo's ordinary rows: 4:2:0, 4:4:4 or CMYK, baseline or progressive.
HostilePictures::JpegCoding photoCoding(int sampling, bool progressive)
{
    HostilePictures::JpegCoding coding;
    if (sampling == 444) {
        coding.hSampling = 1;
        coding.vSampling = 1;
    } else if (sampling != 420) {
        coding.colours = HostilePictures::JpegCoding::Colours::cmyk;
        coding.hSampling = 1;
        coding.vSampling = 1;
    }
    coding.progressive = progressive;
    return coding;
}

// The side of the largest picture a tile decodes whole: 32 MB of RGBA.
constexpr int tileBoundSide = 2896;

// One interleaved arithmetic-coded DC scan of a picture of one blue, repeated to the most scans a
// picture of `side` px may carry (100 for the largest), in the photo coding `sampling` (444 or
// CMYK): a few KB a scan.
QByteArray repeatedDc(int side, int sampling)
{
    HostilePictures::JpegCoding coding = photoCoding(sampling, true);
    coding.arithmetic = true;
    const int scans = std::max<int>(100, int((qint64(1) << 30) / (qint64(side) * side)));
    QImage blue(side, side, QImage::Format_RGB32);
    blue.fill(QColor(30, 90, 200));
    return HostilePictures::jpegWithRepeatedDcScan(blue, coding, scans);
}

// The hostile pictures, at their full size or (scripts/bench --smoke) a smaller one: before their
// mends the full ones took seconds each.
QByteArray shapeBytes(Shape shape)
{
    const bool smoke = qEnvironmentVariableIntValue("PIXVANE_BENCH_SMOKE") != 0;
    const int large = smoke ? 2048 : 8192;
    switch (shape) {
    case Shape::wide:
        return HostilePictures::bluePng(QSize(1000000, 64));
    case Shape::tall:
        return HostilePictures::bluePng(QSize(64, 1000000));
    case Shape::comments:
        return HostilePictures::jpegWithSegments(smoke ? 5000 : 50000);
    case Shape::subBlocks:
        return HostilePictures::gifWithSmallSubBlocks(smoke ? (qint64(1) << 20) : (qint64(8) << 20));
    case Shape::commentsAfterTheScan:
        return HostilePictures::jpegWithSegments(smoke ? 5000 : 50000, 0xFE, 4, true);
    case Shape::commentsBehindAStrayByte:
        return HostilePictures::jpegWithCommentsBehind(HostilePictures::SegmentBreach::strayByte, smoke ? 5000 : 50000);
    case Shape::commentsBehindAnEmptyComment:
        return HostilePictures::jpegWithCommentsBehind(HostilePictures::SegmentBreach::emptyComment, smoke ? 5000 : 50000);
    case Shape::commentsBehindAStuffedZero:
        return HostilePictures::jpegWithCommentsBehind(HostilePictures::SegmentBreach::stuffedZero, smoke ? 5000 : 50000);
    case Shape::repeatedScans2800:
        return HostilePictures::jpegWithRepeatedScan(2800, smoke ? 2000 : 20000);
    case Shape::repeatedScans8192:
        return HostilePictures::jpegWithRepeatedScan(smoke ? 2048 : 8192, 2000);
    case Shape::scans380: {
        HostilePictures::JpegCoding coding;
        coding.scanLevels = 2;
        QImage picture(512, 512, QImage::Format_RGB32);
        picture.fill(QColor(30, 90, 200));
        return HostilePictures::jpegCoded(picture, coding);
    }
    case Shape::profileOf1Mb:
        return HostilePictures::jpegWithProfileOf(HostilePictures::jpegWithSegments(0), qint64(1) << 20);
    case Shape::profileOf66Mb:
        return HostilePictures::jpegWithProfileOf(HostilePictures::jpegWithSegments(0), smoke ? (qint64(8) << 20) : 66000000);
    case Shape::photo8192:
        return HostilePictures::jpegCoded(photo(large), photoCoding(444, true));
    case Shape::repeatedDc8192:
        return repeatedDc(large, 444);
    case Shape::repeatedDcCmyk8192:
        return repeatedDc(large, 0);
    case Shape::scanForEachCoefficient8192: {
        HostilePictures::JpegCoding coding;
        coding.scanLevels = 1;
        return HostilePictures::jpegCoded(photo(large), coding);
    }
    case Shape::photoAtTheTileBound:
        return HostilePictures::jpegCoded(photo(tileBoundSide), photoCoding(444, true));
    case Shape::repeatedDcAtTheTileBound:
        return repeatedDc(tileBoundSide, 444);
    }
    return {};
}

const char *shapeLabel(Shape shape)
{
    switch (shape) {
    case Shape::wide:
        return "PNG 1,000,000 x 64";
    case Shape::tall:
        return "PNG 64 x 1,000,000";
    case Shape::comments:
        return "JPEG of 50,000 comments";
    case Shape::subBlocks:
        return "GIF of 16 MB in 2-byte sub-blocks";
    case Shape::commentsAfterTheScan:
        return "JPEG of 50,000 comments after its scan";
    case Shape::commentsBehindAStrayByte:
        return "JPEG of 50,000 comments behind a stray byte after its frame";
    case Shape::commentsBehindAnEmptyComment:
        return "JPEG of 50,000 comments behind a comment of length 0";
    case Shape::commentsBehindAStuffedZero:
        return "JPEG of 50,000 comments behind FF 00";
    case Shape::repeatedScans2800:
        return "JPEG 2800 px of 20,000 scans";
    case Shape::repeatedScans8192:
        return "JPEG 8192 px of 2,000 scans";
    case Shape::scans380:
        return "JPEG 512 px of 380 scans";
    case Shape::profileOf1Mb:
        return "JPEG 64 x 48 with 1 MB of ICC segments";
    case Shape::profileOf66Mb:
        return "JPEG 64 x 48 with 66 MB of ICC segments";
    case Shape::photo8192:
        return "ordinary progressive photo 8192 px, 4:4:4";
    case Shape::repeatedDc8192:
        return "JPEG 8192 px, 4:4:4, an arithmetic DC scan 100 times";
    case Shape::repeatedDcCmyk8192:
        return "JPEG 8192 px, CMYK, an arithmetic DC scan 100 times";
    case Shape::scanForEachCoefficient8192:
        return "JPEG 8192 px, 4:2:0, a scan for each coefficient (191 scans)";
    case Shape::photoAtTheTileBound:
        return "ordinary progressive photo 2896 px, 4:4:4";
    case Shape::repeatedDcAtTheTileBound:
        return "JPEG 2896 px, 4:4:4, an arithmetic DC scan 128 times";
    }
    return "";
}

bool written(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// Measured on a loaded machine (8 cores, load 50 to 80; CPU time), before the JPEG reader of our
// own (Qt's reader behind a segment filter) and after: 50,000 comments behind a stray byte, a
// comment of length 0 or FF 00, a tile 6.1 to 7.2 s and 12 MB, the engine's check 3.0 s, then
// 2.4 to 2.7 ms and 1.8 ms, read, no comment kept; 20,000 scans at 2800 px, a tile 123 s, the
// check 111 s, then refused in 134 ms and 124 ms; 2,000 scans at 8192 px, the check 98 s and
// 416 MB, then refused in 2.7 s (the picture's own first scans) and 160 MB; 66 MB of ICC
// segments, a tile 4.5 s holding 140 MB and a 64 MB profile, then 31 ms, no profile; the 380-scan
// picture read in 6 to 9 ms either way.
// Before the blocks the scans walk were counted and after (load 8 to 25, CPU time, two runs each):
// one arithmetic DC scan repeated, 4:4:4 at 8192 px, the check 9.3 to 9.4 s and 640 MB, then
// refused in 2.2 to 2.8 s and 383 MB (CMYK 10.7 to 12.0 s and 768 MB, then 2.5 to 3.6 s and
// 511 MB), beside the ordinary photo's 4.4 to 6.0 s and 640 MB; at the tile bound a tile 846 to
// 901 ms, then 78 to 81 ms, beside the photo's 63 to 78 ms; a scan for each coefficient at
// 8192 px, refused at its 101st in 1.7 to 1.9 s, then at its budget in 1.0 to 1.5 s (159 MB).
// A hostile picture (range(0): Shape) read as a tile of 110 px from a file (the loader's disk
// cache) by the covering read, within the bound the loader sets a tile decoded whole, or (`whole`)
// as the engine's check reads a picture it is handed: whole within the decode limit, from its
// bytes. refused is 1 when no picture came.
void readHostile(benchmark::State &state, bool whole)
{
    const auto shape = Shape(state.range(0));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("tile"));
    const QByteArray bytes = shapeBytes(shape);
    if (!whole && !written(path, bytes)) {
        state.SkipWithError("the picture could not be written");
        return;
    }
    constexpr qint64 tileWholeLimit = qint64(32) << 20;
    qint64 rise = 0;
    QImage picture;
    for (auto _ : state) {
        picture = QImage();
        rise = std::max(rise, BenchMemory::peakRiseKb([&] {
            picture = whole ? PictureRegion::whole(bytes) : PictureCovering::read(path, QSize(110, 110), tileWholeLimit);
        }));
    }
    const bool smaller = qEnvironmentVariableIntValue("PIXVANE_BENCH_SMOKE") != 0 && shape != Shape::wide && shape != Shape::tall
        && shape != Shape::scans380 && shape != Shape::profileOf1Mb && shape != Shape::photoAtTheTileBound
        && shape != Shape::repeatedDcAtTheTileBound;
    state.SetLabel(std::string(shapeLabel(shape)) + (smaller ? ", smaller in a smoke run" : ""));
    state.counters["file_KB"] = double(bytes.size()) / 1024;
    state.counters["peak_rise_MB"] = double(rise) / 1024;
    state.counters["refused"] = picture.isNull() ? 1 : 0;
    if (whole)
        return;
    state.counters["tile_KB"] = double(picture.sizeInBytes()) / 1024;
    // What the tile holds besides its pixels: the colour profile Qt's reader attached to it.
    state.counters["profile_KB"] = double(picture.colorSpace().iccProfile().size()) / 1024;
}

void BM_HostileShapeTile(benchmark::State &state)
{
    readHostile(state, false);
}
BENCHMARK(BM_HostileShapeTile)
    ->Arg(int(Shape::wide))
    ->Arg(int(Shape::tall))
    ->Arg(int(Shape::comments))
    ->Arg(int(Shape::subBlocks))
    ->Arg(int(Shape::commentsAfterTheScan))
    ->Arg(int(Shape::commentsBehindAStrayByte))
    ->Arg(int(Shape::commentsBehindAnEmptyComment))
    ->Arg(int(Shape::commentsBehindAStuffedZero))
    ->Arg(int(Shape::repeatedScans2800))
    ->Arg(int(Shape::scans380))
    ->Arg(int(Shape::profileOf1Mb))
    ->Arg(int(Shape::profileOf66Mb))
    ->Arg(int(Shape::photoAtTheTileBound))
    ->Arg(int(Shape::repeatedDcAtTheTileBound))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_HostileShapeWhole(benchmark::State &state)
{
    readHostile(state, true);
}
BENCHMARK(BM_HostileShapeWhole)
    ->Arg(int(Shape::commentsBehindAStrayByte))
    ->Arg(int(Shape::commentsBehindAnEmptyComment))
    ->Arg(int(Shape::commentsAfterTheScan))
    ->Arg(int(Shape::repeatedScans2800))
    ->Arg(int(Shape::repeatedScans8192))
    ->Arg(int(Shape::photo8192))
    ->Arg(int(Shape::repeatedDc8192))
    ->Arg(int(Shape::repeatedDcCmyk8192))
    ->Arg(int(Shape::scanForEachCoefficient8192))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// 40 tiles of the picture range(0) (a Shape) read at once by two workers, as the window's picture
// loader reads a style sheet's tiles from its disk cache: the wall time, and (CPU) the processor
// time of both. The repeated DC scan took 22.9 to 28.3 s (36 to 38 s of processor time) before its
// blocks were counted, then 2.1 to 2.4 s (3.4 to 3.8 s), beside the photo's 1.9 to 2.8 s.
void BM_FortyTilesOnTwoWorkers(benchmark::State &state)
{
    const auto shape = Shape(state.range(0));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("tile"));
    if (!written(path, shapeBytes(shape))) {
        state.SkipWithError("the picture could not be written");
        return;
    }
    constexpr qint64 tileWholeLimit = qint64(32) << 20;
    std::atomic<int> refused = 0;
    for (auto _ : state) {
        QThreadPool workers;
        workers.setMaxThreadCount(2);
        for (int i = 0; i < 40; ++i) {
            workers.start([&] {
                if (PictureCovering::read(path, QSize(110, 110), tileWholeLimit).isNull())
                    ++refused;
            });
        }
        workers.waitForDone();
    }
    state.SetLabel(shapeLabel(shape));
    state.counters["refused"] = double(refused.load()) / double(40 * state.iterations());
}
BENCHMARK(BM_FortyTilesOnTwoWorkers)
    ->Arg(int(Shape::photoAtTheTileBound))
    ->Arg(int(Shape::repeatedDcAtTheTileBound))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// Reads the JPEG file at `path` of `side` px a side each iteration, as a tile of 110 px or whole,
// by the picture door or by Qt's QImageReader. Qt's tile is read as the door read it through Qt: at
// the covering size, shrunk smoothly where Qt's reader stops at a larger one. peak_rise_MB: the
// most a read held beyond what was held before it.
void readJpegFile(benchmark::State &state, const QString &path, int side, bool tile, bool qt)
{
    const QSize box(110, 110);
    const QSize covering = PictureCovering::sizeFor(QSize(side, side), box);
    qint64 rise = 0;
    for (auto _ : state) {
        QImage read;
        malloc_trim(0);
        rise = std::max(rise, BenchMemory::peakRiseKb([&] {
            if (!qt) {
                read = tile ? PictureCovering::read(path, box, PictureLimits::decodeLimitBytes()) : PictureRegion::whole(path);
                return;
            }
            QImageReader reader(path, "jpeg");
            if (tile)
                reader.setScaledSize(covering);
            read = reader.read();
            if (tile && read.size() != covering)
                read = read.scaled(covering, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }));
        if (read.size() != (tile ? covering : QSize(side, side)))
            state.SkipWithError("no picture");
    }
    state.counters["file_KB"] = double(QFileInfo(path).size()) / 1024;
    state.counters["peak_rise_MB"] = double(rise) / 1024;
}

// An ordinary JPEG of range(0) px a side (gradients and lines at quality 90), baseline or
// progressive (range(1)), plain or with an Exif segment and a Display P3 profile (range(2)), read
// as a tile of 110 px or whole (range(3)) by the picture door or by Qt's QImageReader (range(4)),
// from its file (readJpegFile). Side by side (2048 px, median CPU time of three, loaded machine):
// baseline tile 12.5 ms (Qt 14.1), whole 133 (151); progressive tile 173 (163), whole 331 (296);
// the same peak memory. Before, through Qt's reader: within noise of it.
void BM_JpegRead(benchmark::State &state)
{
    const int side = int(state.range(0));
    const bool progressive = state.range(1) != 0;
    const bool described = state.range(2) != 0;
    const bool tile = state.range(3) == 0;
    const bool qt = state.range(4) != 0;
    QImage picture = gradientsAndLines(side);
    if (described)
        picture.setColorSpace(QColorSpace::DisplayP3);
    QByteArray bytes = HostilePictures::encoded(picture, "jpeg", 90, progressive);
    picture = QImage();
    if (described)
        bytes = HostilePictures::withSegmentsAtStart(bytes, HostilePictures::exifOrientationSegment(1));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("picture.jpg"));
    if (!written(path, bytes)) {
        state.SkipWithError("the picture could not be written");
        return;
    }
    readJpegFile(state, path, side, tile, qt);
    state.SetLabel(std::string(qt ? "Qt's reader" : "picture door") + (progressive ? ", progressive" : ", baseline")
                   + (described ? ", Exif and ICC" : "") + (tile ? ", tile of 110 px" : ", whole"));
}

// A picture of range(1) px a side (gradients and lines) as a PNG (range(0) 0), a WebP at quality
// 90 (1) or a BMP of 24 bits (2), read as a tile of 110 px or whole (range(2)) by the picture door
// from its file: the PNG by the door's own reader, the others by Qt's, through a view of the file
// that notes what Qt's reader asked of it. Before the reads told whether they took the whole
// picture and after (instructions of one read under callgrind, one core): PNG tile 248.60 M both,
// whole 180.48 M both; WebP tile 257.53 then 257.52 M, whole 257.46 then 257.45 M; BMP tile
// 165.75 then 166.13 M, whole 165.69 then 166.07 M (+0.23 %: each row read through the view).
// The JPEG rows of BM_JpegRead at 2048 px moved by 0.01 % at most (a call a row to learn of the
// quit).
void BM_FormatRead(benchmark::State &state)
{
    const char *const formats[] = {"png", "webp", "bmp"};
    const char *format = formats[state.range(0)];
    const int side = int(state.range(1));
    const bool tile = state.range(2) == 0;
    // Qt's PNG writer takes a quality of 90 as no compression.
    const QByteArray bytes = HostilePictures::encoded(gradientsAndLines(side), format, state.range(0) == 0 ? -1 : 90);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("picture"));
    if (!written(path, bytes)) {
        state.SkipWithError("the picture could not be written");
        return;
    }
    const QSize box(110, 110);
    for (auto _ : state) {
        const QImage read = tile ? PictureCovering::read(path, box, PictureLimits::decodeLimitBytes()) : PictureRegion::whole(path);
        if (read.size() != (tile ? box : QSize(side, side)))
            state.SkipWithError("no picture");
    }
    state.SetLabel(std::string(format) + (tile ? ", tile of 110 px" : ", whole"));
    state.counters["file_KB"] = double(bytes.size()) / 1024;
}
BENCHMARK(BM_FormatRead)
    ->ArgsProduct({{0, 1, 2}, {2048}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The photo at range(0) px coded as photoCoding(range(1), range(2)), written once for every row
// that reads it.
QString photoFile(const benchmark::State &state)
{
    static QTemporaryDir folder;
    static std::map<std::tuple<qint64, qint64, qint64>, QString> files;
    const auto key = std::make_tuple(state.range(0), state.range(1), state.range(2));
    const auto found = files.find(key);
    if (found != files.end())
        return found->second;
    const QString path = folder.filePath(QStringLiteral("photo-%1-%2-%3.jpg").arg(state.range(0)).arg(state.range(1)).arg(state.range(2)));
    if (!written(path, HostilePictures::jpegCoded(photo(int(state.range(0))), photoCoding(int(state.range(1)), state.range(2) != 0))))
        return {};
    files.emplace(key, path);
    return path;
}

// The ordinary photo of range(0) px coded as photoCoding(range(1), range(2)) (4:2:0, 4:4:4 or CMYK
// (0), baseline or progressive), read as a tile of 110 px or whole (range(3)) by the picture door
// or by Qt's QImageReader (range(4)), from its file (readJpegFile). Before the blocks the scans
// walk were counted and the reads held together bounded, and after (median CPU time of three, load
// 8 to 25): the door's time over Qt's 0.83 to 1.31 (median 1.01), then 0.71 to 1.19 (median 0.96),
// over the 36 rows; the same peak memory in each.
void BM_JpegCodingRead(benchmark::State &state)
{
    const int side = int(state.range(0));
    const bool tile = state.range(3) == 0;
    const bool qt = state.range(4) != 0;
    const QString path = photoFile(state);
    if (path.isEmpty()) {
        state.SkipWithError("the picture could not be written");
        return;
    }
    readJpegFile(state, path, side, tile, qt);
    const int sampling = int(state.range(1));
    state.SetLabel(std::string(qt ? "Qt's reader" : "picture door") + (state.range(2) != 0 ? ", progressive" : ", baseline")
                   + (sampling == 420 ? ", 4:2:0" : sampling == 444 ? ", 4:4:4" : ", CMYK") + (tile ? ", tile of 110 px" : ", whole"));
}

// range(0) whole reads of the ordinary progressive photo of 8192 px (4:2:0, 4:4:4 or CMYK: range(1))
// started at once, each on a thread of its own, as the engine's checks of results that arrive
// together: the time until the last is read, what they held together at most (peak_rise_MB) and
// the processor time of all. Before the reads held together were bounded and after (two runs
// each, load 8 to 25): 4:2:0 1.43 to 1.45 GB in 6.4 to 8.1 s, then 1.02 to 1.18 GB in 5.4 to
// 6.2 s (three fit in the room at once); CMYK 2.55 to 2.72 GB in 12.2 to 12.5 s, then 1.52 GB in
// 11.0 to 17.4 s (two at once).
void BM_WholeReadsAtOnce(benchmark::State &state)
{
    const int reads = int(state.range(0));
    const int side = qEnvironmentVariableIntValue("PIXVANE_BENCH_SMOKE") != 0 ? 2048 : 8192;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("photo.jpg"));
    if (!written(path, HostilePictures::jpegCoded(photo(side), photoCoding(int(state.range(1)), true)))) {
        state.SkipWithError("the picture could not be written");
        return;
    }
    qint64 rise = 0;
    for (auto _ : state) {
        std::atomic<int> read = 0;
        malloc_trim(0);
        rise = std::max(rise, BenchMemory::peakRiseKb([&] {
            QThreadPool workers;
            workers.setMaxThreadCount(reads);
            for (int i = 0; i < reads; ++i) {
                workers.start([&] {
                    if (PictureRegion::whole(path).size() == QSize(side, side))
                        ++read;
                });
            }
            workers.waitForDone();
        }));
        if (read.load() != reads)
            state.SkipWithError("a read failed");
    }
    const int sampling = int(state.range(1));
    state.SetLabel(std::to_string(reads) + " whole reads of " + std::to_string(side) + " px, progressive"
                   + (sampling == 420 ? ", 4:2:0" : sampling == 444 ? ", 4:4:4" : ", CMYK"));
    state.counters["peak_rise_MB"] = double(rise) / 1024;
}

// The header alone of the GIF of small sub-blocks, from its file: what every read of it pays
// before Qt's reader is handed it, twice for a tile.
void BM_GifHeaderFromFile(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("picture.gif"));
    const QByteArray bytes = shapeBytes(Shape::subBlocks);
    if (!written(path, bytes)) {
        state.SkipWithError("the picture could not be written");
        return;
    }
    for (auto _ : state) {
        if (!PictureHeader::of(path).isValid())
            state.SkipWithError("no header");
    }
    state.counters["file_KB"] = double(bytes.size()) / 1024;
}
BENCHMARK(BM_GifHeaderFromFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// A picture of 64 px a side whose pixels' stream carries range(0) MB of zeros after its last row
// (a file of about a thousandth of that), plain (range(1) 0) or interlaced (1), read whole through
// the picture door, as a tile from the disk cache is. bytes_read_kB: how much of the file the read
// took from its device.
void BM_PngZerosAfterTheLastRow(benchmark::State &state)
{
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(QColor(30, 90, 200));
    const QByteArray bytes =
        HostilePictures::pngWithZerosAfterItsRows(picture, state.range(1) != 0, state.range(0) << 20);
    qint64 read = 0;
    for (auto _ : state) {
        QBuffer device;
        device.setData(bytes);
        device.open(QIODevice::ReadOnly);
        if (PictureRegion::read(&device, picture.rect()).isNull())
            state.SkipWithError("no picture");
        read = device.pos();
    }
    state.SetLabel(state.range(1) != 0 ? "interlaced" : "plain");
    state.counters["file_kB"] = double(bytes.size()) / 1024;
    state.counters["bytes_read_kB"] = double(read) / 1024;
}

// Reads the PNG `bytes` whole by the picture door (range(1) 0) or by Qt's own reader, QImageReader
// (1), for comparison. peak_rise_MB: the most the read held beyond what was held before it.
void readWhole(benchmark::State &state, const QByteArray &bytes, QSize size)
{
    const bool qt = state.range(1) != 0;
    qint64 rise = 0;
    for (auto _ : state) {
        QImage read;
        // What the last read freed goes back first: else it is resident before the next one starts.
        malloc_trim(0);
        rise = std::max(rise, BenchMemory::peakRiseKb([&] {
            read = qt ? QImage::fromData(bytes, "png") : PictureRegion::whole(bytes);
        }));
        if (read.size() != size)
            state.SkipWithError("no picture");
    }
    state.SetLabel(qt ? "Qt's reader" : "picture door");
    state.counters["file_KB"] = double(bytes.size()) / 1024;
    state.counters["peak_rise_MB"] = double(rise) / 1024;
}

// An interlaced PNG of range(0) px a side, RGBA, read whole at its own size, as readWhole.
void BM_InterlacedPngWhole(benchmark::State &state)
{
    const int side = int(state.range(0));
    QImage picture(side, side, QImage::Format_ARGB32);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, side, side);
    gradient.setColorAt(0, QColor(0xFF04F1F4));
    gradient.setColorAt(1, QColor(0x805A87FE));
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(picture.rect(), gradient);
    painter.end();
    const QByteArray bytes = HostilePictures::interlacedPng(picture);
    picture = QImage();
    readWhole(state, bytes, QSize(side, side));
}

// A palette PNG of range(0) px a side read whole at its own size, as readWhole.
void BM_PalettePngWhole(benchmark::State &state)
{
    const int side = int(state.range(0));
    QImage picture(side, side, QImage::Format_Indexed8);
    QList<QRgb> palette;
    for (int i = 0; i < 256; ++i)
        palette.append(qRgb(i, (i * 5) & 0xFF, 255 - i));
    picture.setColorTable(palette);
    // Bands of a gradient with edges across them, so that the compressed stream does real work.
    for (int y = 0; y < side; ++y) {
        uchar *line = picture.scanLine(y);
        for (int x = 0; x < side; ++x)
            line[x] = uchar(((x + y) / 16 + ((x / 64 + y / 64) % 2) * 37) & 0xFF);
    }
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "png");
    }
    picture = QImage();
    readWhole(state, bytes, QSize(side, side));
}
BENCHMARK(BM_PalettePngWhole)
    ->Args({2048, 0})
    ->Args({2048, 1})
    ->Args({8192, 0})
    ->Args({8192, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The program reads 8192 px pictures; so does this benchmark.
const BenchSetup setup([](int, char **) -> std::optional<int> {
    PictureLimits::install();
    // Before the reader stopped at the last row, 8 GB of zeros took a worker 19 s a read: the
    // smoke run keeps to 64 MB.
    const bool smoke = qEnvironmentVariableIntValue("PIXVANE_BENCH_SMOKE") != 0;
    auto *zeros = benchmark::RegisterBenchmark("BM_PngZerosAfterTheLastRow", BM_PngZerosAfterTheLastRow)
                      ->Unit(benchmark::kMillisecond)
                      ->UseRealTime();
    for (const int interlaced : {0, 1})
        zeros->Args({smoke ? 64 : 8192, interlaced});
    auto *jpeg = benchmark::RegisterBenchmark("BM_JpegRead", BM_JpegRead)->Unit(benchmark::kMillisecond)->UseRealTime();
    for (const int side : {2048, 8192}) {
        if (smoke && side > 2048)
            continue;
        for (const int progressive : {0, 1})
            for (const int described : {0, 1})
                for (const int whole : {0, 1})
                    for (const int qt : {0, 1})
                        jpeg->Args({side, progressive, described, whole, qt});
    }
    auto *codings = benchmark::RegisterBenchmark("BM_JpegCodingRead", BM_JpegCodingRead)
                        ->Unit(benchmark::kMillisecond)
                        ->UseRealTime()
                        ->MeasureProcessCPUTime();
    for (const int side : {2048, 4096, 8192}) {
        if (smoke && side > 2048)
            continue;
        for (const int sampling : {420, 444, 0})
            for (const int progressive : {0, 1})
                for (const int whole : {0, 1})
                    for (const int qt : {0, 1})
                        codings->Args({side, sampling, progressive, whole, qt});
    }
    auto *atOnce = benchmark::RegisterBenchmark("BM_WholeReadsAtOnce", BM_WholeReadsAtOnce)
                       ->Unit(benchmark::kMillisecond)
                       ->UseRealTime()
                       ->MeasureProcessCPUTime()
                       ->Iterations(1);
    for (const int sampling : {420, 0})
        atOnce->Args({4, sampling});
    benchmark::RegisterBenchmark("BM_InterlacedPngWhole", BM_InterlacedPngWhole)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Args({2048, 0})
        ->Args({2048, 1});
    return std::nullopt;
});

} // namespace
