// Pictures between Pixvane and "Photoshop": getImage and pushImage through the real client and the
// plug-in simulator running the script library, beside the bare PNG encode and decode of the same
// picture; and the library's PNG compression beside Photoshop's default, in the simulator.
//
// Sizes are square sides in pixels. scripts/bench --smoke leaves the 8192 px cases out.
#include "extend_script_host.h"
#include "bench_await.h"
#include "bench_main.h"
#include "ps_simulator.h"
#include "sim_scene.h"

#include "model/ai_params_entity.h"
#include "model/export_folder.h"
#include "model/params.h"
#include "photoshop/grpc_channel.h"
#include "photoshop/i_script_base_info_source.h"
#include "photoshop/jsx_client.h"
#include "photoshop/ps_client.h"
#include "photoshop/ps_cmd_entity.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

struct NoLogin : IScriptBaseInfoSource {
    BaseInfo baseInfo() const override { return {}; }
    QString cdnDomain() const override { return {}; }
};

// A photograph's worth of detail: a gradient with grain, which PNG cannot shrink to nothing.
QImage photo(int side)
{
    QImage image = SimScene::picture({side, side});
    QRandomGenerator random(side);
    for (int y = 0; y < side; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < side; ++x) {
            const quint32 grain = random.generate();
            auto near = [&](int value, int shift) { return std::clamp(value + int((grain >> shift) & 15) - 8, 0, 255); };
            row[x] = qRgb(near(qRed(row[x]), 0), near(qGreen(row[x]), 4), near(qBlue(row[x]), 8));
        }
    }
    return image;
}

// The PNG level the library asks Photoshop for (compression 1), as Qt's writer takes it.
constexpr int libraryPngLevel = 1;

void BM_PngEncodeDecode(benchmark::State &state)
{
    const QImage picture = photo(int(state.range(0)));
    qint64 bytes = 0;
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        writer.setCompression((libraryPngLevel * 91 + 8) / 9);
        writer.write(picture);
        bytes = buffer.size();
        QImage decoded;
        decoded.loadFromData(buffer.data(), "png");
        benchmark::DoNotOptimize(decoded.bits());
    }
    state.counters["png_bytes"] = double(bytes);
}
BENCHMARK(BM_PngEncodeDecode)->Arg(1024)->Arg(4096)->Arg(8192)->Unit(benchmark::kMillisecond)->UseRealTime();

// One document of `side` px square, wholly selected, and the client of one window.
struct Session {
    explicit Session(int side)
    {
        SimScene scene;
        SimScene::Document document;
        document.size = {side, side};
        document.selection = QRect(0, 0, side, side);
        document.background = photo(side);
        scene.documents.push_back(document);
        PsSimulator::Options options;
        options.scene = scene;
        sim = std::make_unique<PsSimulator>(options);
        sim->start(0);
        client = std::make_unique<PSClient>(std::make_shared<NoLogin>(), nullptr,
                                            std::make_shared<JsxClient>(NewGrpcChannel(QStringLiteral("127.0.0.1"), sim->port())));
    }

    PSCmdEntity command(EnumPSCmd cmd) const
    {
        AIParamsEntity generation;
        generation.pid = QStringLiteral("1700000000001");
        PSCmdEntity entity;
        entity.cmd = cmd;
        entity.params = Params::forGeneration(generation, ExportFolder::getOutputFolder(generation.pid));
        return entity;
    }

    int run(EnumPSCmd cmd)
    {
        const auto answer = await(client->doCommand(command(cmd))).response;
        return answer ? answer->code : 0;
    }

    std::unique_ptr<PsSimulator> sim;
    std::unique_ptr<PSClient> client;
};

void BM_GetImage(benchmark::State &state)
{
    Session session(int(state.range(0)));
    for (auto _ : state) {
        if (session.run(EnumPSCmd::getImage) != 1)
            state.SkipWithError("getImage failed");
    }
    const QString folder = session.command(EnumPSCmd::getImage).params.outputFolder;
    state.counters["png_bytes"] = double(QFileInfo(folder + ExportFolder::originFile).size());
}
BENCHMARK(BM_GetImage)->Arg(1024)->Arg(4096)->Arg(8192)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PushImage(benchmark::State &state)
{
    const int side = int(state.range(0));
    Session session(side);
    const QString folder = session.command(EnumPSCmd::pushImage).params.outputFolder;
    if (session.run(EnumPSCmd::getConfig) != 1 || !photo(side).save(folder + ExportFolder::aiFile, "PNG")) {
        state.SkipWithError("no export to push into");
        return;
    }
    for (auto _ : state) {
        if (session.run(EnumPSCmd::pushImage) != 1)
            state.SkipWithError("pushImage failed");
        // Each push adds a layer; the next one starts from the same document.
        state.PauseTiming();
        session.sim->runScript(QStringLiteral("app.activeDocument.layers[0].remove();"));
        session.sim->waitIdle(60000);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PushImage)->Arg(1024)->Arg(4096)->Arg(8192)->Unit(benchmark::kMillisecond)->UseRealTime();

// Saving the export's PNG in the simulator at Photoshop's compression 0 (its default: stored,
// not compressed) and 1 (the library's choice).
void BM_SimPngSave(benchmark::State &state)
{
    const int side = int(state.range(0));
    const int compression = int(state.range(1));
    SimScene scene;
    SimScene::Document document;
    document.size = {side, side};
    document.background = photo(side);
    scene.documents.push_back(document);
    SimPhotoshop photoshop = scene.build();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("ori.png"));
    const QString script = QStringLiteral("var png = new PNGSaveOptions(); png.compression = %1;"
                                          "app.activeDocument.saveAs(new File('%2'), png, true, Extension.LOWERCASE);")
                               .arg(compression)
                               .arg(path);
    for (auto _ : state) {
        if (!ExtendScriptHost(photoshop).run(script).completed)
            state.SkipWithError("saveAs failed");
    }
    state.counters["png_bytes"] = double(QFileInfo(path).size());
}
BENCHMARK(BM_SimPngSave)
    ->Args({4096, 0})
    ->Args({4096, 1})
    ->Args({8192, 0})
    ->Args({8192, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The program reads 8192 px pictures; so does this benchmark.
const BenchSetup setup([](int, char **) -> std::optional<int> {
    QImageReader::setAllocationLimit(1024);
    return std::nullopt;
});

} // namespace
