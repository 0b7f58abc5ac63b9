// A designer's day without a restart: 500 whole generations in a row through the generation
// panel's logic (IndexBloc with the window's real engine list, engine factory, Stable Diffusion
// engine, script client and generation driver), each inserted into the document as a layer by the
// plug-in simulator, every 10th cancelled while the web service works on it. The process's
// resident memory, open descriptors and threads are read after 50 and after 500 generations;
// what the program holds must stay flat between the two (growth_pct: the resident memory's rise
// from the 50th to the 500th, in percent).
//   build/bench/panel/bench_soak [--benchmark_counters_tabular=true]
// PIXVANE_BENCH_SMOKE=1 runs 20 generations (figures after 10 and 20).
//
// The plug-in simulator runs as a process of its own (its document gathers 450 layers); the web
// service double runs in this process, forgetting the requests it recorded after each generation,
// so that what stays behind is the program's. Before each reading glibc gives back its free pages
// (malloc_trim), so the figure is what is held, not what the allocator kept.
#include "bench_main.h"
#include "bench_memory.h"

#include "core/event_bus.h"
#include "core/sp.h"
#include "engine/ai_engine_manager.h"
#include "engine/ai_factory.h"
#include "engine/ai_panel_manager.h"
#include "engine/stable_diffusion_engine.h"
#include "engine/stable_diffusion_global_cfg.h"
#include "http_double_server.h"
#include "model/image_list_item.h"
#include "net/assets_cloud_storage.h"
#include "panel/index_bloc.h"
#include "panel/index_events.h"
#include "panel/panel_ports.h"
#include "photoshop/grpc_channel.h"
#include "photoshop/i_prompt_history_sink.h"
#include "photoshop/i_script_base_info_source.h"
#include "photoshop/i_usage_log_sink.h"
#include "photoshop/jsx_client.h"
#include "photoshop/ps_client.h"
#include "sd_webui_double.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <functional>
#include <stdexcept>

namespace {

struct QuietDialogs : IPanelDialogs {
    void toast(const QString &text) override { last = text; }
    void bottomToast(const QString &text) override { last = text; }
    void showAIFailDialog() override { ++failures; }
    void showNoControlNetDialog() override { ++failures; }
    void showUploadFailDialog() override { ++failures; }
    void showNoticeDialog(const QString &) override { ++failures; }
    QCoro::Task<bool> confirmChineseText() override { co_return true; }
    QString last;
    int failures = 0;
};

struct QuietWindows : IPanelWindows {
    void open(const EnumWindow &, std::optional<Json>) override {}
    bool isMinimized() const override { return false; }
    bool hasFocus() const override { return true; }
    void minimize() override {}
    void focus() override {}
    void restore() override {}
    void setAlwaysOnTop(bool) override {}
    bool launchWeb(const QString &) override { return true; }
};

struct NoLists : IPanelLists {
    QString filterForbidden(const QString &prompt) const override { return prompt; }
    QCoro::Task<> reloadForbiddenWords() override { co_return; }
    QCoro::Task<QString> reloadHotkeys() override { co_return QString(); }
};

struct ConfiguredPhotoshop : IPhotoshopGate {
    QCoro::Task<bool> isEmptyConfig() override { co_return false; }
    void showNoPhotoshopDialog() override {}
    QCoro::Task<> showNotAnsweringDialog() override { co_return; }
    QCoro::Task<> check8li() override { co_return; }
    QCoro::Task<> reload() override { co_return; }
};

struct CountingUsage : IUsageLogSink {
    void send(const QString &, const QString &) override { ++sent; }
    int sent = 0;
};

struct NoHistory : IPromptHistorySink {
    QCoro::Task<> addHistory(Json) override { co_return; }
};

struct ScriptInfo : IScriptBaseInfoSource {
    BaseInfo baseInfo() const override { return {}; }
    QString cdnDomain() const override { return QStringLiteral("https://cdn.invalid/"); }
};

bool pumpUntil(const std::function<bool()> &done, int timeoutMs = 60000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

qint64 openDescriptors()
{
    return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size();
}

struct Reading {
    double residentMb = 0;
    qint64 descriptors = 0;
    qint64 threads = 0;
};

Reading read()
{
    // Let the work of the last generation settle (the insert's tail, deleteLater) first.
    pumpUntil([] { return false; }, 300);
    malloc_trim(0);
    return {BenchMemory::statusKb("VmRSS") / 1024.0, openDescriptors(), BenchMemory::statusKb("Threads")};
}

// The plug-in simulator as its own process on a free port, with a small document.
class PhotoshopProcess {
public:
    PhotoshopProcess()
    {
        m_process.setProgram(QStringLiteral(PIXVANE_PS_SIM));
        m_process.setArguments({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--document"),
                                QStringLiteral("320x240"), QStringLiteral("--selection"), QStringLiteral("40,30,200,150")});
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        static const QRegularExpression portLine(QStringLiteral("port=(\\d+)"));
        QByteArray output;
        pumpUntil([&] {
            output += m_process.readAllStandardOutput();
            const QRegularExpressionMatch match = portLine.match(QString::fromLatin1(output));
            if (match.hasMatch())
                m_port = match.captured(1).toInt();
            return m_port != 0 || m_process.state() == QProcess::NotRunning;
        }, 30000);
        if (m_port == 0)
            throw std::runtime_error("the plug-in simulator did not start");
    }
    ~PhotoshopProcess()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    int port() const { return m_port; }

private:
    QProcess m_process;
    int m_port = 0;
};

class Soak {
public:
    Soak()
    {
        if (!m_server.listen())
            throw std::runtime_error("the web service double cannot listen");
        SP::init();
        const QString usrPath = m_folder.path() + QStringLiteral("/Usr");
        QDir().mkpath(usrPath);

        const AIEngineItemEntity entry =
            AIEngineItemEntity::newDefEntity(true, QStringLiteral("stable_diffusion"), QStringLiteral("1700000000000"));
        StableDiffusionGlobalCfg cfg = StableDiffusionGlobalCfg::defCfg();
        cfg.stableDiffusion.host = m_server.baseUrl();
        QFile file(usrPath + QLatin1Char('/') + *entry.cfgFileName());
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray::fromStdString(cfg.toJson().dump())) <= 0)
            throw std::runtime_error("the engine's configuration cannot be written");
        file.close();
        auto engines = std::make_shared<AIEngineManager>(AIEngineManager::filePathIn(usrPath));
        await(engines->add(entry));

        auto storage = std::make_shared<AssetsCloudStorage>();
        AIFactory::Makers makers;
        makers.stableDiffusion = [](const AIEngineItemEntity &item, const AIEngineContext &context) {
            return std::make_shared<StableDiffusionEngine>(item, context);
        };
        auto factory = std::make_shared<AIFactory>(std::move(makers), AIEngineContext{usrPath, storage, engines});

        auto jsx = std::make_shared<JsxClient>(NewGrpcChannel(QStringLiteral("127.0.0.1"), m_photoshop.port()));
        auto ps = std::make_shared<PSClient>(std::make_shared<ScriptInfo>(), nullptr, jsx);
        m_holder = std::make_shared<AIPanelManager>(EventBus::instance(), LangLookup{}, [jsx](QString script) -> QCoro::Task<bool> {
            auto sending = jsx->docommand(std::move(script));
            co_return co_await sending;
        });
        // The plug-in link is up before the first generation, as in a window that runs a while.
        bool answered = false;
        for (int attempt = 0; attempt < 50 && !answered; ++attempt)
            answered = await(m_holder->checkPSIsStarted());
        if (!answered)
            throw std::runtime_error("the plug-in simulator does not answer");

        IndexBloc::Collaborators c;
        c.holder = m_holder;
        c.engines = engines;
        c.factory = factory;
        c.ps = ps;
        c.storage = storage;
        c.photoshop = std::make_shared<ConfiguredPhotoshop>();
        c.dialogs = m_dialogs;
        c.windows = std::make_shared<QuietWindows>();
        c.lists = std::make_shared<NoLists>();
        c.usage = m_usage;
        c.promptHistory = std::make_shared<NoHistory>();
        c.lang = [](const QString &key) { return key; };
        m_bloc = std::make_unique<IndexBloc>(std::move(c));
        m_bloc->add(IndexInitEvent{});
        if (!pumpUntil([this] { return m_bloc->state().connState == AIConnState::connected; }))
            throw std::runtime_error("the panel did not connect to the web service double");
        m_holder->aiParams.operateKey = AIOperateKey::text_to_pic;
        m_holder->aiParams.prompt = QStringLiteral("lighthouse, dusk");
    }

    // One generation to its end: inserted into the document, or (`cancel`) cancelled while the
    // web service works on it.
    void generate(bool cancel)
    {
        const qsizetype results = m_holder->imgList.size();
        const qsizetype requests = m_sd.requests(QStringLiteral("/sdapi/v1/txt2img")).size();
        // A cancelled generation's answer would come long after the test.
        m_sd.setGenerationDelayMs(cancel ? 600000 : 0);
        m_bloc->add(AICreateEvent{});
        if (cancel) {
            if (!pumpUntil([&] { return m_sd.requests(QStringLiteral("/sdapi/v1/txt2img")).size() > requests; }))
                throw std::runtime_error("the generation never reached the web service");
            m_bloc->add(CancelAITaskEvent{});
            if (!pumpUntil([this] { return m_holder->genState == EnumAIState::Normal && m_server.openConnections() == 0; }))
                throw std::runtime_error("the cancel did not end the generation and its request");
        } else if (!pumpUntil([&] { return m_holder->imgList.size() > results && m_holder->genState == EnumAIState::Normal; })) {
            throw std::runtime_error("a generation did not end with its result inserted");
        }
        if (m_dialogs->failures > 0)
            throw std::runtime_error("a generation failed");
        m_server.clearRequests();
    }

    qsizetype results() const { return m_holder->imgList.size(); }

private:
    template<typename T>
    static T await(QCoro::Task<T> task)
    {
        std::optional<T> result;
        auto waiter = [](QCoro::Task<T> t, std::optional<T> &out) -> QCoro::Task<> { out = co_await t; }(std::move(task), result);
        if (!pumpUntil([&] { return result.has_value(); }))
            throw std::runtime_error("a step of the set-up did not end");
        return std::move(*result);
    }

    QTemporaryDir m_folder;
    PhotoshopProcess m_photoshop;
    HttpDoubleServer m_server;
    SdWebuiDouble m_sd{m_server};
    std::shared_ptr<AIPanelManager> m_holder;
    std::shared_ptr<QuietDialogs> m_dialogs = std::make_shared<QuietDialogs>();
    std::shared_ptr<CountingUsage> m_usage = std::make_shared<CountingUsage>();
    std::unique_ptr<IndexBloc> m_bloc;
};

void BM_SoakGenerations(benchmark::State &state)
{
    const bool smoke = qEnvironmentVariableIntValue("PIXVANE_BENCH_SMOKE") == 1;
    const int total = smoke ? 20 : 500;
    const int early = smoke ? 10 : 50;
    for (auto _ : state) {
        try {
            Soak soak;
            Reading first;
            for (int i = 1; i <= total; ++i) {
                soak.generate(i % 10 == 0);
                if (i == early)
                    first = read();
            }
            const Reading last = read();
            state.counters["rss_MB_" + std::to_string(early)] = first.residentMb;
            state.counters["rss_MB_" + std::to_string(total)] = last.residentMb;
            state.counters["fds_" + std::to_string(early)] = double(first.descriptors);
            state.counters["fds_" + std::to_string(total)] = double(last.descriptors);
            state.counters["threads_" + std::to_string(early)] = double(first.threads);
            state.counters["threads_" + std::to_string(total)] = double(last.threads);
            state.counters["growth_pct"] = 100.0 * (last.residentMb - first.residentMb) / first.residentMb;
            state.counters["results"] = double(soak.results());
        } catch (const std::exception &error) {
            state.SkipWithError(error.what());
            return;
        }
    }
}
BENCHMARK(BM_SoakGenerations)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
