// The result picture of a generation cut from an engine's raw output (AIUtils::cropFile), beside
// its floor: the bare decode and encode of the same picture with the same codec settings. The
// first figure of a name is the side in pixels of the square raw output, the second the engine's
// enlargement ("fixScale"). The selection is 2 px narrower and lower than the widened canvas at
// the engine's size, so the cut keeps nearly the whole picture, as it does in a generation.
//
// peak_MB is the rise of the resident memory's high-water mark over one cut (the kernel's VmHWM,
// reset before it); peak_x_decoded divides it by the decoded picture (4 bytes a pixel).
// Both are measured on one extra run before the timed ones.
// scripts/bench --smoke runs the 2048 px cases only.
#include "bench_main.h"
#include "bench_memory.h"

#include "core/json.h"
#include "engine/ai_utils.h"
#include "model/params.h"
#include "model/ps_config.h"
#include "picture/picture_limits.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>

#include <malloc.h>

namespace {

// A gradient with fine noise, like a generated picture: PNG cannot shrink it to nothing.
QImage enginePicture(int side)
{
    QImage picture(side, side, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < side; ++y) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < side; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 28) - 8;
            line[x] = qRgb(qBound(0, x * 255 / side + noise, 255), qBound(0, y * 255 / side + noise, 255),
                           qBound(0, 160 + noise, 255));
        }
    }
    return picture;
}

// The raw output of one size, written once per run and shared by the benchmarks of that size.
QString rawOutput(const QTemporaryDir &folder, int side)
{
    const QString path = folder.filePath(QStringLiteral("raw_%1.png").arg(side));
    if (!QFile::exists(path)) {
        QImageWriter writer(path, "png");
        writer.setQuality(AIUtils::pngQuality);
        writer.write(enginePicture(side));
    }
    return path;
}

const QTemporaryDir &folder()
{
    static const QTemporaryDir dir;
    return dir;
}

void reportPeak(benchmark::State &state, int side, const std::function<void()> &work)
{
    const qint64 riseKb = BenchMemory::peakRiseKb(work);
    const double decodedKb = double(side) * side * 4 / 1024;
    state.counters["peak_MB"] = double(riseKb) / 1024;
    state.counters["peak_x_decoded"] = riseKb < 0 ? -1 : double(riseKb) / decodedKb;
}

void BM_CropImage(benchmark::State &state)
{
    const int side = static_cast<int>(state.range(0));
    const int scale = static_cast<int>(state.range(1));
    const QString raw = rawOutput(folder(), side);
    Params params;
    params.outputFolder = folder().path() + QStringLiteral("/crop_%1_%2/").arg(side).arg(scale);
    params.ai_file_name = QStringLiteral("ai.png");
    QDir().mkpath(params.outputFolder);
    QFile::remove(params.outputFolder + QStringLiteral("temp_ai.png"));
    QFile::link(raw, params.outputFolder + QStringLiteral("temp_ai.png"));
    PSConfig config;
    const double widened = double(side) / scale;
    config.size_expend = {widened, widened};
    config.size_ai = {widened - 2, widened - 2};
    config.extraData = Json{{"fixScale", scale}};

    auto cut = [&] {
        if (!AIUtils::cropFile(params, config))
            state.SkipWithError("the cut failed");
    };
    reportPeak(state, side, cut);
    for (auto _ : state)
        cut();
}

// The floor: decode the raw output whole and encode it whole, as the cut's settings do.
void BM_DecodeEncodeFloor(benchmark::State &state)
{
    const int side = static_cast<int>(state.range(0));
    const QString raw = rawOutput(folder(), side);
    const QString target = folder().filePath(QStringLiteral("floor_%1.png").arg(side));
    auto decodeEncode = [&] {
        const QImage picture = QImageReader(raw).read();
        QSaveFile file(target);
        file.open(QIODevice::WriteOnly);
        QImageWriter writer(&file, "png");
        writer.setQuality(AIUtils::pngQuality);
        if (picture.isNull() || !writer.write(picture) || !file.commit())
            state.SkipWithError("the floor's decode or encode failed");
    };
    reportPeak(state, side, decodeEncode);
    for (auto _ : state)
        decodeEncode();
}

const BenchSetup setup([](int, char **) -> std::optional<int> {
    PictureLimits::install();
    // Every picture buffer mapped on its own and unmapped when freed: glibc otherwise raises its
    // mapping threshold after the first large free and keeps later pictures in the heap, where
    // they stay resident and no later peak shows them.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    // A 4096 px cut takes a second and its picture seconds more to make: the smoke run checks the
    // path at 2048 px only.
    const bool smoke = qEnvironmentVariableIntValue("PIXVANE_BENCH_SMOKE") != 0;
    const std::vector<int64_t> sides = smoke ? std::vector<int64_t>{2048} : std::vector<int64_t>{2048, 4096, 8192};
    benchmark::RegisterBenchmark("BM_CropImage", BM_CropImage)
        ->ArgsProduct({sides, {1, 2, 4}})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_DecodeEncodeFloor", BM_DecodeEncodeFloor)
        ->ArgsProduct({sides})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    return std::nullopt;
});

} // namespace
