// The crop and expand window's cut of a picture file: read, cut by ratios, write as JPEG at
// quality 100. Sizes are square sides in pixels of the source; the cut is its middle half. PNG
// sources decode whole before the cut; JPEG sources decode only the cut's lines.
// scripts/bench --smoke leaves the 8192 px cases out.
#include "bench_main.h"

#include "picture/picture_crop.h"
#include "picture/picture_limits.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A picture with gradients and edges, so that encoders do real work.
QString writeSource(const QTemporaryDir &folder, int side, const char *format)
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
    const QString path = folder.filePath(QStringLiteral("source.") + QLatin1String(format));
    picture.save(path, format, 90);
    return path;
}

void crop(benchmark::State &state, const char *format)
{
    const int side = static_cast<int>(state.range(0));
    QTemporaryDir folder;
    const QString source = writeSource(folder, side, format);
    const QString target = folder.filePath(QStringLiteral("cut.jpg"));
    const QRectF middle(QPointF(0.25, 0.25), QPointF(0.75, 0.75));
    for (auto _ : state) {
        if (PictureCrop::cropFile(source, middle, target) != PictureCrop::Outcome::written)
            state.SkipWithError("the cut failed");
    }
}

void BM_CropPng(benchmark::State &state)
{
    crop(state, "png");
}
BENCHMARK(BM_CropPng)->Arg(1024)->Arg(4096)->Arg(8192)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CropJpeg(benchmark::State &state)
{
    crop(state, "jpg");
}
BENCHMARK(BM_CropJpeg)->Arg(1024)->Arg(4096)->Arg(8192)->Unit(benchmark::kMillisecond)->UseRealTime();

// The program reads 8192 px pictures; so does this benchmark.
const BenchSetup setup([](int, char **) -> std::optional<int> {
    PictureLimits::install();
    return std::nullopt;
});

} // namespace
