// The network layer's own costs: encoding a cloud job's form body, reading large envelopes, and a
// whole request over loopback against the backend double.
#include "backend_double.h"
#include "http_double_server.h"
#include "model/prompt_word_list.h"
#include "net/base_response.h"
#include "net/kivo_client.h"
#include "net/netx.h"
#include "net/post_request.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

namespace {

// A cloud job with a picture: the form body percent-encodes its Base64 text.
void BM_FormBodyOfPictureJob(benchmark::State &state)
{
    const QByteArray picture(int(state.range(0)), 'p');
    Json params = Json::object();
    params["type"] = "pixvane_inpaint";
    params["data"] = picture.toBase64().toStdString();
    for (auto _ : state)
        benchmark::DoNotOptimize(KivoClient::formBody(params));
    state.SetBytesProcessed(state.iterations() * qint64(params["data"].get_ref<const std::string &>().size()));
}
BENCHMARK(BM_FormBodyOfPictureJob)->Arg(1 << 20)->Arg(8 << 20)->Unit(benchmark::kMillisecond);

// A prompt library page of many words, read into its record.
void BM_EnvelopeOfPromptList(benchmark::State &state)
{
    Json list = Json::array();
    for (int i = 0; i < state.range(0); ++i)
        list.push_back(Json{{"id", i}, {"level", i % 3}, {"key", "best quality, masterpiece"}, {"name", "最佳质量"}});
    const QString body = QString::fromStdString(Json{{"code", 1}, {"msg", "success"}, {"data", {{"list", list}, {"page_size", 20}}}}.dump());
    for (auto _ : state) {
        const auto response = BaseResponse<PromptWordList>::fromJson(body, &PromptWordList::fromJson);
        benchmark::DoNotOptimize(response.data->list.size());
    }
    state.SetBytesProcessed(state.iterations() * body.size() * 2);
}
BENCHMARK(BM_EnvelopeOfPromptList)->Arg(100)->Arg(5000)->Unit(benchmark::kMicrosecond);

// One backend POST end to end: a fresh client, loopback connection, envelope answer.
void BM_LoopbackBackendPost(benchmark::State &state)
{
    HttpDoubleServer server;
    server.listen();
    BackendDouble backend(server);
    qputenv("PIXVANE_BACKEND_URL", server.baseUrl().toUtf8());
    for (auto _ : state) {
        bool done = false;
        auto call = [&]() -> QCoro::Task<> {
            auto request = std::make_shared<PostRequest>(QStringLiteral("api/aiTask/taskDel"),
                                                         QString::fromLatin1(PostRequest::formContentType), false, false);
            request->addParam(QStringLiteral("task_id"), "task-1");
            co_await NetX().sendText(request, false);
            done = true;
        };
        auto running = call();
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    QCoreApplication::processEvents();
}
BENCHMARK(BM_LoopbackBackendPost)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    qputenv("PIXVANE_DATA_DIR", dir.path().toLocal8Bit());
    qputenv("PIXVANE_LOG_STDERR", "0");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
