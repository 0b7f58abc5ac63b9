// The program's own work in one generation, beside the codec floor of the same pictures:
//   BM_GenerationOverhead  one upscaling generation of a range(0) px square selection through the
//                          generation driver and the Stable Diffusion engine, against a loopback
//                          service that answers a prepared picture of the same size at once: the
//                          input read and sent as base64, the answer parsed, its picture decoded
//                          strictly, checked whole and written, the result file made, the run
//                          ended. Photoshop is left out (no plug-in link), and so is the engine's
//                          own time but for the loopback transfer;
//   BM_GenerationFloor     reading the input and base64-encoding it, base64-decoding the answer's
//                          picture, decoding it once and writing its bytes: what any program must
//                          do with these pictures.
// peak_MB is the rise of the resident high-water mark over one run.
#include "bench_main.h"
#include "bench_memory.h"
#include "bench_pictures.h"

#include "core/event_bus.h"
#include "engine/ai_engine_item_entity.h"
#include "engine/ai_panel_manager.h"
#include "engine/generation_driver.h"
#include "engine/generation_host.h"
#include "engine/stable_diffusion_engine.h"
#include "engine/stable_diffusion_global_cfg.h"
#include "http_double_server.h"
#include "model/image_list_item.h"
#include "net/assets_cloud_storage.h"
#include "picture/picture_limits.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace {

using BenchPictures::folder;
using BenchPictures::noisyPng;


QByteArray readAll(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

struct QuietHost : IGenerationHost {
    void refresh() override {}
    void addResult(std::shared_ptr<ImageListItem>) override { ++results; }
    void usage(const QString &, const QString &) override {}
    void toast(const QString &) override {}
    void showAIFailDialog() override { ++failures; }
    void showNoControlNetDialog() override { ++failures; }
    void showUploadFailDialog() override { ++failures; }
    void showNoticeDialog(const QString &) override { ++failures; }
    int results = 0;
    int failures = 0;
};

// The web service's answers, made before the clock starts.
class PreparedService {
public:
    explicit PreparedService(int side)
    {
        server.listen();
        const QByteArray answer = R"({"image":")" + readAll(noisyPng(side, QStringLiteral("result"))).toBase64()
            + R"(","html_info":""})";
        server.route(QStringLiteral("/sdapi/v1/extra-single-image"), [answer](const RecordedRequest &) {
            HttpDoubleServer::Answer reply;
            reply.body = answer;
            return reply;
        });
        server.route(QStringLiteral("/sdapi/v1/upscalers"), [](const RecordedRequest &) {
            HttpDoubleServer::Answer reply;
            reply.body = R"([{"name":"None"},{"name":"Lanczos"},{"name":"SwinIR_4x"}])";
            return reply;
        });
        server.setFallback([](const RecordedRequest &) {
            HttpDoubleServer::Answer reply;
            reply.body = "{}";
            return reply;
        });
    }
    HttpDoubleServer server;
};

void BM_GenerationOverhead(benchmark::State &state)
{
    const int side = int(state.range(0));
    // The service answers from a thread of its own, as a real one runs in its own process: its
    // reading of the request and writing of the answer are not the program's work.
    QThread serviceThread;
    serviceThread.start();
    QObject anchor;
    anchor.moveToThread(&serviceThread);
    std::unique_ptr<PreparedService> prepared;
    QMetaObject::invokeMethod(&anchor, [&] { prepared = std::make_unique<PreparedService>(side); },
                              Qt::BlockingQueuedConnection);
    PreparedService &service = *prepared;
    const QString usrPath = folder().filePath(QStringLiteral("Usr"));
    QDir().mkpath(usrPath);
    const AIEngineItemEntity entry = AIEngineItemEntity::newDefEntity(true, QStringLiteral("stable_diffusion"),
                                                                      QStringLiteral("1700000000000"));
    StableDiffusionGlobalCfg cfg = StableDiffusionGlobalCfg::defCfg();
    cfg.stableDiffusion.host = service.server.baseUrl();
    QSaveFile cfgFile(usrPath + "/" + *entry.cfgFileName());
    cfgFile.open(QIODevice::WriteOnly);
    cfgFile.write(QByteArray::fromStdString(cfg.toJson().dump()));
    cfgFile.commit();
    auto engine = std::make_shared<StableDiffusionEngine>(entry, AIEngineContext{usrPath, std::make_shared<AssetsCloudStorage>(), nullptr});

    auto holder = std::make_shared<AIPanelManager>(EventBus::instance(), LangLookup{}, AIPanelManager::JsxSender{});
    auto host = std::make_shared<QuietHost>();
    GenerationDriver::Collaborators c;
    c.holder = holder;
    c.engine = [engine] { return engine; };
    c.host = host;
    c.storage = std::make_shared<AssetsCloudStorage>();
    GenerationDriver driver(std::move(c));

    const QString exportDir = folder().filePath(QStringLiteral("export/%1/").arg(side));
    QDir().mkpath(exportDir);
    QFile::remove(exportDir + "ori.png");
    QFile::copy(noisyPng(side, QStringLiteral("input")), exportDir + "ori.png");
    Params params;
    params.pid = QString::number(side);
    params.type = AIOperateKey::non_destructive;
    params.outputFolder = exportDir;
    params.ai_file_name = QStringLiteral("ai.png");
    PSConfig config;  // as the plug-in writes it: no generation size
    config.size_ai = {double(side), double(side)};
    Json map = Json::object({{"img", (exportDir + "ori.png").toStdString()},
                             {"ai", (exportDir + "ai.png").toStdString()},
                             {"upscaling_resize", 2},
                             {"upscaler_1", "SwinIR_4x"},
                             {"resize_mode", 0}});

    auto once = [&] {
        const int before = host->results;
        auto run = driver.begin();
        bool done = false;
        auto generation = [&]() -> QCoro::Task<> {
            auto driving = driver.drive(run, AIEngineKind::stable_diffusion, map, params, config);
            co_await driving;
            done = true;
        }();
        while (!done || holder->genState != EnumAIState::Normal)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (host->results != before + 1)
            state.SkipWithError("the generation did not succeed");
    };
    once();  // the engine's first request loads its configuration
    const qint64 fileBytes = QFile(noisyPng(side, QStringLiteral("result"))).size();
    const qint64 riseKb = BenchMemory::peakRiseKb(once);
    state.counters["peak_MB"] = double(riseKb) / 1024;
    for (auto _ : state)
        once();
    state.SetBytesProcessed(state.iterations() * fileBytes);
    QThread *const benchThread = QThread::currentThread();
    QMetaObject::invokeMethod(&anchor, [&] {
        prepared.reset();
        anchor.moveToThread(benchThread);
    }, Qt::BlockingQueuedConnection);
    serviceThread.quit();
    serviceThread.wait();
}

void BM_GenerationFloor(benchmark::State &state)
{
    const int side = int(state.range(0));
    const QString input = noisyPng(side, QStringLiteral("input"));
    const QByteArray answer = readAll(noisyPng(side, QStringLiteral("result"))).toBase64();
    const QString target = folder().filePath(QStringLiteral("floor_%1.png").arg(side));
    auto once = [&] {
        const QByteArray sent = readAll(input).toBase64();
        benchmark::DoNotOptimize(sent.data());
        const QByteArray bytes = QByteArray::fromBase64(answer);
        QImage picture;
        picture.loadFromData(bytes, "PNG");
        benchmark::DoNotOptimize(picture.constBits());
        QSaveFile file(target);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        file.commit();
    };
    const qint64 riseKb = BenchMemory::peakRiseKb(once);
    state.counters["peak_MB"] = double(riseKb) / 1024;
    for (auto _ : state)
        once();
    state.SetBytesProcessed(state.iterations() * QFile(input).size());
}

const BenchSetup setup([](int, char **) -> std::optional<int> {
    PictureLimits::install();
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    const bool smoke = qEnvironmentVariableIntValue("PIXVANE_BENCH_SMOKE") != 0;
    const std::vector<int64_t> sides = smoke ? std::vector<int64_t>{256} : std::vector<int64_t>{1024, 4096, 8192};
    for (int64_t side : sides) {
        benchmark::RegisterBenchmark("BM_GenerationOverhead", BM_GenerationOverhead)
            ->Arg(side)->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark("BM_GenerationFloor", BM_GenerationFloor)
            ->Arg(side)->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    return std::nullopt;
});

} // namespace
