// The copy of an export folder after a finished result, which every repeated generation of an AI
// tool window (and the main panel's generate-again) starts with: the exported picture, its mask,
// the widened picture, the engine's raw output and the result, at the selection's size.
//
// BM_FolderCopyOnTheUiThread times the bare copy (AssetsCloudStorage::copyFolderSync): the time the
// window would stand still if it copied on its UI thread. BM_FolderCopyOffTheUiThread awaits the
// copy the windows run (AssetsCloudStorage::copyFolder, on a worker) while a 1 ms timer ticks on
// the UI thread; ui_stall_ms is the longest the UI thread went without a tick, a frame being 16 ms.
// BM_UiThreadIdle is the floor of that figure on the machine as loaded: the same ticks while the
// UI thread only waits, about as long as each copy takes.
// scripts/bench --smoke runs the 2048 px cases only.
#include "bench_await.h"
#include "bench_main.h"
#include "bench_pictures.h"

#include "model/export_folder.h"
#include "net/assets_cloud_storage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <benchmark/benchmark.h>

namespace {

// The folder of one finished result at `side` px, written once per run.
QString exportFolder(int side)
{
    const QString folder = BenchPictures::folder().filePath(QStringLiteral("export_%1/").arg(side));
    if (QFile::exists(folder + ExportFolder::aiFile))
        return folder;
    QDir().mkpath(folder);
    const QString picture = BenchPictures::noisyPng(side, QStringLiteral("export"));
    for (const QString &name : {ExportFolder::originFile, ExportFolder::extendOriFile, QStringLiteral("temp_ai.png"),
                                ExportFolder::aiFile})
        QFile::copy(picture, folder + name);
    QImage mask(side, side, QImage::Format_Grayscale8);
    mask.fill(255);
    QImageWriter(folder + ExportFolder::maskFile, "jpg").write(mask);
    QFile config(folder + ExportFolder::configFile);
    config.open(QIODevice::WriteOnly);
    config.write(QStringLiteral(R"({"size":[%1,%1],"size_ai":[%1,%1],"size_expend":[%1,%1]})").arg(side).toUtf8());
    return folder;
}

qint64 folderBytes(const QString &folder)
{
    qint64 bytes = 0;
    for (const QFileInfo &file : QDir(folder).entryInfoList(QDir::Files))
        bytes += file.size();
    return bytes;
}

void BM_FolderCopyOnTheUiThread(benchmark::State &state)
{
    const QString source = exportFolder(int(state.range(0)));
    QTemporaryDir targets;
    AssetsCloudStorage storage;
    int copy = 0;
    for (auto _ : state) {
        storage.copyFolderSync(source, targets.filePath(QString::number(copy++)));
        state.PauseTiming();
        QDir(targets.filePath(QString::number(copy - 1))).removeRecursively();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * folderBytes(source));
}

// The longest the UI thread goes without a tick of a 1 ms timer while `task` runs.
qint64 longestStallDuring(QCoro::Task<bool> task)
{
    QElapsedTimer sinceTick;
    sinceTick.start();
    qint64 stall = 0;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticks, &QTimer::timeout, [&] { stall = std::max(stall, sinceTick.restart()); });
    ticks.start(1);
    await(std::move(task));
    stall = std::max(stall, sinceTick.elapsed());
    return stall;
}

QCoro::Task<bool> copied(QString from, QString to)
{
    co_await AssetsCloudStorage::copyFolder(from, to);
    co_return true;
}

QCoro::Task<bool> waited(int ms)
{
    QTimer wait;
    wait.setSingleShot(true);
    wait.start(ms);
    co_await qCoro(&wait, &QTimer::timeout);
    co_return true;
}

void BM_UiThreadIdle(benchmark::State &state)
{
    qint64 longestStall = 0;
    for (auto _ : state)
        longestStall = std::max(longestStall, longestStallDuring(waited(int(state.range(0)))));
    state.counters["ui_stall_ms"] = double(longestStall);
}

void BM_FolderCopyOffTheUiThread(benchmark::State &state)
{
    const QString source = exportFolder(int(state.range(0)));
    QTemporaryDir targets;
    qint64 longestStall = 0;
    int copy = 0;
    for (auto _ : state) {
        longestStall = std::max(longestStall,
                                longestStallDuring(copied(source, targets.filePath(QString::number(copy++)))));
        state.PauseTiming();
        QDir(targets.filePath(QString::number(copy - 1))).removeRecursively();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * folderBytes(source));
    state.counters["ui_stall_ms"] = double(longestStall);
    state.counters["folder_MB"] = double(folderBytes(source)) / (1 << 20);
}

const BenchSetup setup([](int, char **) -> std::optional<int> {
    const bool smoke = qEnvironmentVariableIntValue("PIXVANE_BENCH_SMOKE") != 0;
    const std::vector<int64_t> sides = smoke ? std::vector<int64_t>{2048} : std::vector<int64_t>{2048, 8192};
    // As long as the copies take: about 100 ms at 2048 px, about a second at 8192 px.
    const std::vector<int64_t> waits = smoke ? std::vector<int64_t>{150} : std::vector<int64_t>{150, 1200};
    for (const int64_t wait : waits)
        benchmark::RegisterBenchmark("BM_UiThreadIdle", BM_UiThreadIdle)->Arg(wait)->Unit(benchmark::kMillisecond)->UseRealTime();
    for (const int64_t side : sides) {
        benchmark::RegisterBenchmark("BM_FolderCopyOnTheUiThread", BM_FolderCopyOnTheUiThread)
            ->Arg(side)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark("BM_FolderCopyOffTheUiThread", BM_FolderCopyOffTheUiThread)
            ->Arg(side)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    return std::nullopt;
});

} // namespace
