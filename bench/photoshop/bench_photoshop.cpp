// The Photoshop link's hot paths: filling a command's script, one command to the plug-in over
// loopback gRPC (bare, and whole: script, send, answer through the callback file), and one
// request of a tool window to the main window's event service.
#include "bench_await.h"
#include "ps_simulator.h"

#include "model/ai_params_entity.h"
#include "model/export_folder.h"
#include "model/params.h"
#include "photoshop/grpc_channel.h"
#include "photoshop/grpc_server.h"
#include "photoshop/jsx_client.h"
#include "photoshop/jsx_script_filler.h"
#include "photoshop/ps_client.h"
#include "photoshop/ps_cmd_entity.h"
#include "photoshop/ps_event.h"
#include "photoshop/ps_event_service.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

Json fillMap()
{
    Params params;
    params.pid = QStringLiteral("1700000000001");
    params.outputFolder = QStringLiteral("C:/Users/designer/AppData/Roaming/Pixvane/export/1700000000001/");
    params.includeFolder = QStringLiteral("C:/Users/designer/AppData/Roaming/Pixvane/files/bin23/");
    params.callbackTag = QStringLiteral("time_1700000000001");
    params.input_size = Json::array({512.0, 768.0});
    Json fill = params.toJson();
    fill["extra_data"] = "{}";
    fill["DEBUG"] = "";
    return fill;
}

void BM_FillPackagedLibrary(benchmark::State &state)
{
    QFile asset(QStringLiteral(":/assets/text/ps.jsx"));
    asset.open(QIODevice::ReadOnly);
    const QString script = QString::fromUtf8(asset.readAll()) + QStringLiteral(" \n RunGetImage() \n");
    const Json fill = fillMap();
    for (auto _ : state)
        benchmark::DoNotOptimize(JsxScriptFiller::fill(script, fill));
    state.SetBytesProcessed(state.iterations() * script.size() * 2);
}
BENCHMARK(BM_FillPackagedLibrary);

void BM_JsxCommandRoundTrip(benchmark::State &state)
{
    PsSimulator sim({});
    sim.start(0);
    JsxClient client(NewGrpcChannel(QStringLiteral("127.0.0.1"), sim.port()));
    const QString script = QString(static_cast<int>(state.range(0)), QLatin1Char('x'));
    for (auto _ : state)
        benchmark::DoNotOptimize(await(client.docommand(script)));
}
BENCHMARK(BM_JsxCommandRoundTrip)->Arg(64)->Arg(64 * 1024)->UseRealTime();

// What a page waits for: the library's script filled and sent, the simulator's answer read from
// the callback file. Set beside BM_JsxCommandRoundTrip, the difference is the wait for the file.
void BM_PSClientCommandRoundTrip(benchmark::State &state)
{
    QTemporaryDir data;
    qputenv("PIXVANE_DATA_DIR", data.path().toLocal8Bit());
    PsSimulator sim({});
    sim.start(0);
    PSClient client(nullptr, nullptr, std::make_shared<JsxClient>(NewGrpcChannel(QStringLiteral("127.0.0.1"), sim.port())));
    AIParamsEntity generation;
    generation.pid = QStringLiteral("1700000000001");
    generation.selectionSize = {512, 768};
    const QString folder = ExportFolder::getOutputFolder(generation.pid);
    int failures = 0;
    for (auto _ : state) {
        PSCmdEntity cmd;
        cmd.params = Params::forGeneration(generation, folder);
        const auto answer = await(client.doCommand(std::move(cmd))).response;
        failures += !answer || answer->code != 1;
    }
    if (failures > 0)
        state.SkipWithError("a command failed");
    qunsetenv("PIXVANE_DATA_DIR");
}
BENCHMARK(BM_PSClientCommandRoundTrip)->UseRealTime();

void BM_EventServiceRequest(benchmark::State &state)
{
    auto service = std::make_shared<PsEventService>(0, "bench-secret", nullptr);
    GrpcServer server;
    server.start({service}, QStringLiteral("127.0.0.1"), 0);
    PsEvent client(NewGrpcChannel(QStringLiteral("127.0.0.1"), server.port()), "bench-secret");
    for (auto _ : state)
        benchmark::DoNotOptimize(await(client.onEvent(QStringLiteral("checkIsGenerating"))));
}
BENCHMARK(BM_EventServiceRequest)->UseRealTime();

} // namespace
