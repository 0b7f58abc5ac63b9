// A part of an ordinary JPEG read as the custom image view and the expand's input read one: the
// middle half of a picture of range(0) px a side, baseline or progressive (range(1)), its colours
// sampled as range(2) says (Sampling), shown within 512 px (range(3) 1: at 2048 px decoded at 4/8,
// 4096 at 2/8, 8192 at 1/8) or at its own size (0, as the cut sent to an engine), read from its file
// by the picture door or by Qt's QImageReader with its clip rectangle and scaled size (range(4)).
// 4:1:0 is decoded in whole rows at the reduced scales, where libjpeg crops it wrongly.
// Measured on a loaded machine (8 cores, load 15 to 70): shown in 512 px the door and Qt's reader
// take about the same (median CPU time of five, door / Qt: 8192 px baseline 4:2:0 64 / 71 ms,
// 4:4:4 98 / 99, CMYK 155 / 183, 4:1:0 60 / 72; progressive 1.09 / 1.11 s, 2.4 / 2.4, 3.9 / 3.9,
// 0.98 / 1.08) and hold the same. The instructions of a read (callgrind, one core), before the
// whole rows and the columns of iMCUs beside a part and after: 4:4:4 and CMYK the same, 4:2:0
// shown the same, 4:2:0 at its own size 0.3 to 2.3 % more (11 % at 8192 px, of which 10 points
// are the copy of each row, which valgrind counts a byte at a time: natively 2 ms for 4096 rows of
// 16 KB); 4:1:0 shown 7 to 19 % more baseline, 0.6 to 3 % progressive, at its own size as 4:2:0
// (0.5 to 3.4 %, 12 % at 8192 px).
#include "bench_memory.h"
#include "hostile_pictures.h"

#include "picture/picture_region.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRadialGradient>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include <malloc.h>

namespace {

enum class Sampling { ycc420, ycc444, cmyk, ycc410 };
constexpr const char *samplingLabels[] = {"4:2:0", "4:4:4", "CMYK", "4:1:0"};

// Soft light and a few hard rings: what a photograph with some edges costs to code.
QImage ordinaryPicture(int side)
{
    QImage picture(side, side, QImage::Format_RGB32);
    QPainter painter(&picture);
    QRadialGradient light(side * 0.3, side * 0.4, side * 0.8);
    light.setColorAt(0, QColor(250, 210, 120));
    light.setColorAt(0.6, QColor(60, 140, 90));
    light.setColorAt(1, QColor(20, 40, 110));
    painter.fillRect(picture.rect(), light);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(240, 240, 240), 3));
    for (int radius = 97; radius < side; radius += 97)
        painter.drawEllipse(QPoint(side / 2, side / 2), radius, radius / 2);
    return picture;
}

QByteArray ordinaryJpeg(int side, bool progressive, Sampling sampling)
{
    using Coding = HostilePictures::JpegCoding;
    Coding coding;
    coding.progressive = progressive;
    coding.colours = sampling == Sampling::cmyk ? Coding::Colours::cmyk : Coding::Colours::ycc;
    coding.hSampling = sampling == Sampling::ycc410 ? 4 : sampling == Sampling::ycc420 ? 2 : 1;
    coding.vSampling = sampling == Sampling::ycc444 || sampling == Sampling::cmyk ? 1 : 2;
    return HostilePictures::jpegCoded(ordinaryPicture(side), coding);
}

QImage qtsPart(const QString &path, QRect part, QSize size)
{
    QImageReader reader(path, "jpeg");
    reader.setClipRect(part);
    reader.setScaledSize(size);
    return reader.read();
}

void BM_JpegPart(benchmark::State &state)
{
    const int side = int(state.range(0));
    const bool progressive = state.range(1) != 0;
    const auto sampling = Sampling(state.range(2));
    const bool shown = state.range(3) != 0;
    const bool qt = state.range(4) != 0;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("picture.jpg"));
    const QByteArray bytes = ordinaryJpeg(side, progressive, sampling);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
            state.SkipWithError("the picture could not be written");
            return;
        }
    }
    const QRect middle(side / 4, side / 4, side / 2, side / 2);
    const QSize size = shown ? middle.size().scaled(512, 512, Qt::KeepAspectRatio) : middle.size();
    qint64 rise = 0;
    for (auto _ : state) {
        QImage read;
        // What the last read freed goes back first: else it is resident before the next one starts.
        malloc_trim(0);
        rise = std::max(rise, BenchMemory::peakRiseKb([&] {
            read = qt ? qtsPart(path, middle, size) : PictureRegion::read(path, middle, size);
        }));
        if (read.size() != size)
            state.SkipWithError("no picture");
    }
    state.SetLabel(std::string(qt ? "Qt's reader" : "picture door") + (progressive ? ", progressive " : ", baseline ")
                   + samplingLabels[int(sampling)] + (shown ? ", shown in 512 px" : ", at its own size"));
    state.counters["file_KB"] = double(bytes.size()) / 1024;
    state.counters["peak_rise_MB"] = double(rise) / 1024;
}
BENCHMARK(BM_JpegPart)
    ->Apply([](benchmark::internal::Benchmark *benchmark) {
        for (const int side : {2048, 4096, 8192})
            for (const int progressive : {0, 1})
                for (const Sampling sampling : {Sampling::ycc420, Sampling::ycc444, Sampling::cmyk, Sampling::ycc410}) {
                    benchmark->Args({side, progressive, int(sampling), 1, 0});
                    benchmark->Args({side, progressive, int(sampling), 1, 1});
                    benchmark->Args({side, progressive, int(sampling), 0, 0});
                }
    })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
