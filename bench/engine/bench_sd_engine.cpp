// The Stable Diffusion engine's picture paths beside their floors:
//   BM_SdExpandRequest     one expand request with three input pictures of range(0) px square,
//                          built and sent to a loopback service (on a thread of its own) that
//                          answers a small picture;
//   BM_ReadBase64Floor     reading and base64-encoding the same three files;
//   BM_TaskRepaintJob      the same three pictures read through the window's file gate (each
//                          decoded once as a check) into a private task descriptor, then encoded
//                          as the job's base64 JSON, as the private engine and the cloud hand-over do;
//   BM_SdAnswerWrite       an answer holding one picture of range(0) px square: JSON parsed, the
//                          picture decoded strictly, checked whole and written atomically;
//   BM_Base64WriteFloor    base64-decoding the same picture and writing it;
//   BM_SdAnswerOfFourPictures  an answer holding four pictures of range(0) MB of base64 text each,
//                          received from a loopback service (on a thread of its own, sending from
//                          its buffer) and read for the first picture, as the engine takes it;
//                          read_ms is the reading alone (the scan and the reading of the rest);
//   BM_SdAnswerOfOnePicture    the same with one picture of range(0) MB;
//   BM_SdAnswerReceiveFloor    the same answer received on a bare socket and dropped, as curl
//                          receives it;
//   BM_SdAnswerCurlReceive the answer of range(0) pictures of range(1) MB each received by curl
//                          (a process started for each, its output thrown away, pinned where this
//                          process is), beside BM_SdAnswerOfOnePicture and BM_SdAnswerOfFourPictures
//                          of the same shape; skipped where curl is not installed;
//   BM_SdAnswerOfEmptyPictures an answer of range(0) MB made of empty pictures after the first
//                          (`"",` each), read for the first picture under the answer's limits, as a
//                          hostile service may answer: the pictures not taken must cost nothing;
//   BM_SdAnswerOfEscapedNames  a hostile answer read for its picture under the answer's limits, beside
//                          the JSON reader on the same answer (reader_ms; x_reader the ratio):
//                          range(0) 0 is 120 MB of members named "\u0061", 1 is five million
//                          repeated "im\u0061ges" keys. cancel_ms is how long the scan runs on once
//                          cancelled from another thread, the bound on values lifted so that it
//                          would run through the whole answer.
//   BM_SdAnswerOfOddPicture   an answer of one picture of range(0) MB of base64 text holding, at
//                          its middle, what base64 never holds (range(1): 0 a stray byte above
//                          ASCII, 1 a character above ASCII, 2 an escape), read for its picture under
//                          the answer's limits beside the JSON reader on the same answer read as
//                          text (reader_ms; x_reader the ratio); found is 1 where the picture was
//                          found. cancel_ms is the longest the scan runs on once cancelled from
//                          another thread, over cancels spread across its run.
// BM_SdAnswerWrite's read_ms is the scan alone. peak_MB is the rise of the resident high-water mark over one run; peak_x_file divides it by the
// picture file's bytes. scripts/bench --smoke runs the small sizes only.
#include "bench_await.h"
#include "bench_pictures.h"
#include "bench_main.h"
#include "bench_memory.h"

#include "core/cancel_flag.h"
#include "core/json.h"
#include "engine/ai_engine_item_entity.h"
#include "engine/descriptor_pictures.h"
#include "engine/engine_file_gate.h"
#include "engine/engine_picture_io.h"
#include "engine/stable_diffusion_advance_cfg.h"
#include "engine/stable_diffusion_engine.h"
#include "engine/task_descriptor.h"
#include "engine/task_requests.h"
#include "http_double_thread.h"
#include "net/answer_scan.h"
#include "net/answer_text.h"
#include "net/assets_cloud_storage.h"
#include "net/net_settings.h"
#include "net/netx.h"
#include "net/post_request.h"
#include "picture/picture_limits.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include <malloc.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using BenchPictures::folder;
using BenchPictures::noisyPng;


void reportPeak(benchmark::State &state, qint64 fileBytes, const std::function<void()> &work)
{
    const qint64 riseKb = BenchMemory::peakRiseKb(work);
    state.counters["peak_MB"] = double(riseKb) / 1024;
    state.counters["peak_x_file"] = riseKb < 0 ? -1 : double(riseKb) * 1024 / double(fileBytes);
}

// How long `work` takes, in ms.
double msOf(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

AIEngineItemEntity benchEntry()
{
    return AIEngineItemEntity::newDefEntity(true, QStringLiteral("stable_diffusion"), QStringLiteral("42"));
}

void BM_SdExpandRequest(benchmark::State &state)
{
    const int side = int(state.range(0));
    QFile answerFile(noisyPng(8, QStringLiteral("answer")));
    answerFile.open(QIODevice::ReadOnly);
    const QByteArray small = answerFile.readAll().toBase64();
    // The web service double on a thread of its own, as the real service runs in a process of its
    // own: its reading and answering run beside the engine's work, not on the engine's event loop.
    HttpDoubleThread server([&](HttpDoubleServer &double_) {
        double_.route(QStringLiteral("/sdapi/v1/txt2img"), [small](const RecordedRequest &) {
            return HttpDoubleServer::Answer{200, "application/json", R"({"images":[")" + small + R"("]})"};
        });
        double_.route(QStringLiteral("/controlnet/model_list"), [](const RecordedRequest &) {
            return HttpDoubleServer::Answer{200, "application/json",
                                            R"({"model_list":["control_v11p_sd15_inpaint [ebff9138]"]})"};
        });
    });
    const QString usr = folder().filePath(QStringLiteral("usr"));
    QDir().mkpath(usr);
    StableDiffusionGlobalCfg cfg = StableDiffusionGlobalCfg::defCfg();
    cfg.stableDiffusion.host = server.baseUrl();
    QFile cfgFile(usr + QLatin1Char('/') + *benchEntry().cfgFileName());
    cfgFile.open(QIODevice::WriteOnly);
    cfgFile.write(QByteArray::fromStdString(cfg.toJson().dump()));
    cfgFile.close();
    StableDiffusionEngine engine(benchEntry(), AIEngineContext{usr, std::make_shared<AssetsCloudStorage>(), nullptr});
    Json map = Json{{"prompt", "a harbour"}, {"negative_prompt", ""}, {"w", 512.0}, {"h", 512.0}, {"resize_mode", 0},
                    {"img", noisyPng(side, QStringLiteral("a")).toStdString()},
                    {"img1", noisyPng(side, QStringLiteral("b")).toStdString()},
                    {"img1_mask", noisyPng(side, QStringLiteral("c")).toStdString()},
                    {"ai", folder().filePath(QStringLiteral("expand_ai.png")).toStdString()}};
    const qint64 fileBytes = QFile(noisyPng(side, QStringLiteral("a"))).size() * 3;
    auto once = [&] {
        server.onDouble([](HttpDoubleServer &double_) { double_.clearRequests(); });
        const AITaskResult result = await(engine.aiFunc(AIOperateKey::repaint, map, nullptr));
        if (!result.isSuc())
            state.SkipWithError("the request failed");
    };
    reportPeak(state, fileBytes, once);
    for (auto _ : state)
        once();
    state.SetBytesProcessed(state.iterations() * fileBytes);
}

void BM_ReadBase64Floor(benchmark::State &state)
{
    const int side = int(state.range(0));
    const QStringList files = {noisyPng(side, QStringLiteral("a")), noisyPng(side, QStringLiteral("b")),
                               noisyPng(side, QStringLiteral("c"))};
    const qint64 fileBytes = QFile(files[0]).size() * 3;
    auto once = [&] {
        for (const QString &path : files) {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            benchmark::DoNotOptimize(file.readAll().toBase64().size());
        }
    };
    reportPeak(state, fileBytes, once);
    for (auto _ : state)
        once();
    state.SetBytesProcessed(state.iterations() * fileBytes);
}

void BM_TaskRepaintJob(benchmark::State &state)
{
    const int side = int(state.range(0));
    const auto gate = std::make_shared<EngineFileGate>(QStringList{folder().path()});
    const Json kept = Json{{"prompt", "a harbour"}, {"negative_prompt", ""}, {"w", 512}, {"h", 512},
                           {"img", noisyPng(side, QStringLiteral("a")).toStdString()},
                           {"img1", noisyPng(side, QStringLiteral("b")).toStdString()},
                           {"img1_mask", noisyPng(side, QStringLiteral("c")).toStdString()}};
    const StableDiffusionAdvanceCfg settings = StableDiffusionAdvanceCfg::defCfg();
    const qint64 fileBytes = QFile(noisyPng(side, QStringLiteral("a"))).size() * 3;
    const DescriptorPictures pictures(NetX(), gate);
    auto once = [&] {
        Json descriptor = *TaskDescriptor::build(AIEngineKind::private_server, AIOperateKey::repaint, kept, &settings);
        Json filled = await(pictures.fill(AIOperateKey::repaint, std::move(descriptor), kept));
        benchmark::DoNotOptimize(await(TaskRequests::encode(std::move(filled))).size());
    };
    reportPeak(state, fileBytes, once);
    for (auto _ : state)
        once();
    state.SetBytesProcessed(state.iterations() * fileBytes);
}

QByteArray answerBody(int side)
{
    QFile file(noisyPng(side, QStringLiteral("result")));
    file.open(QIODevice::ReadOnly);
    return R"({"images":[")" + file.readAll().toBase64() + R"("],"parameters":{},"info":"{}"})";
}

void BM_SdAnswerWrite(benchmark::State &state)
{
    const int side = int(state.range(0));
    const QByteArray body = answerBody(side);
    const qint64 fileBytes = QFile(noisyPng(side, QStringLiteral("result"))).size();
    const QString target = folder().filePath(QStringLiteral("answer_ai.png"));
    double readMs = 0;
    auto once = [&] {
        std::optional<EnginePictureIO::AnswerPicture> picture;
        readMs += msOf([&] { picture = AnswerScan::textOf(body, "images", false); });
        if (!picture || EnginePictureIO::writeBase64PictureNow(std::move(*picture), target))
            state.SkipWithError("the picture was refused");
    };
    reportPeak(state, fileBytes, once);
    readMs = 0;
    for (auto _ : state)
        once();
    state.counters["read_ms"] = benchmark::Counter(readMs, benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(state.iterations() * fileBytes);
}

void BM_Base64WriteFloor(benchmark::State &state)
{
    const int side = int(state.range(0));
    const QByteArray body = answerBody(side);
    const QByteArray base64 = body.mid(12, body.indexOf('"', 12) - 12);
    const qint64 fileBytes = QFile(noisyPng(side, QStringLiteral("result"))).size();
    const QString target = folder().filePath(QStringLiteral("floor_ai.png"));
    auto once = [&] {
        const QByteArray bytes = QByteArray::fromBase64(base64);
        QSaveFile file(target);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        file.commit();
    };
    reportPeak(state, fileBytes, once);
    for (auto _ : state)
        once();
    state.SetBytesProcessed(state.iterations() * fileBytes);
}

// A batch's answer: `count` pictures of `pictureBytes` bytes of base64 text each, then the
// parameters and the info text as the service writes them.
QByteArray picturesAnswer(int count, qint64 pictureBytes)
{
    const QByteArray picture = HttpDoubleServer::streamSlice(0, pictureBytes / 4 * 3).toBase64();
    QByteArray body;
    body.reserve(count * picture.size() + 1024);
    body += R"({"images":[")";
    for (int i = 0; i < count; ++i)
        body += (i == 0 ? "" : R"(",")") + picture;
    body += R"("],"parameters":{"prompt":"a harbour","steps":20,"batch_size":4},"info":"{\"seed\": 42}"})";
    return body;
}

// A service that answers every connection with one prepared answer, written straight from its
// buffer with blocking sends on a thread of its own: the double's Qt socket copies a large answer
// into its write buffer first, which would make the peer the slow end of the measure.
class PreparedAnswerThread {
public:
    explicit PreparedAnswerThread(const QByteArray &body)
        : m_answer("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
                   + "\r\nConnection: close\r\n\r\n" + body)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(m_listener, reinterpret_cast<const sockaddr *>(&address), sizeof address);
        ::listen(m_listener, 4);
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~PreparedAnswerThread()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        ::close(m_listener);
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    quint16 port() const { return m_port; }

private:
    void serve()
    {
        for (int client; (client = ::accept(m_listener, nullptr, nullptr)) >= 0;) {
            // The request's head and its short body: what a read brings until the head's end and
            // the length it announced have come.
            QByteArray request;
            char buffer[16 << 10];
            for (ssize_t got; (got = ::recv(client, buffer, sizeof buffer, 0)) > 0;) {
                request.append(buffer, got);
                const qsizetype headEnd = request.indexOf("\r\n\r\n");
                if (headEnd < 0)
                    continue;
                const qsizetype at = request.toLower().indexOf("content-length:");
                const qsizetype length = at < 0 ? 0 : request.mid(at + 15, request.indexOf('\r', at) - at - 15).trimmed().toLongLong();
                if (request.size() >= headEnd + 4 + length)
                    break;
            }
            for (qsizetype sent = 0; sent < m_answer.size();) {
                const ssize_t put = ::send(client, m_answer.constData() + sent, size_t(m_answer.size() - sent), MSG_NOSIGNAL);
                if (put <= 0)
                    break;
                sent += put;
            }
            ::shutdown(client, SHUT_WR);
            while (::recv(client, buffer, sizeof buffer, 0) > 0) {
            }
            ::close(client);
        }
    }

    QByteArray m_answer;
    int m_listener = -1;
    quint16 m_port = 0;
    std::thread m_thread;
};

void sdAnswerOfPictures(benchmark::State &state, int count)
{
    const qint64 pictureBytes = state.range(0) << 20;
    const QByteArray body = picturesAnswer(count, pictureBytes);
    PreparedAnswerThread server(body);
    const qint64 answerBytes = body.size();
    double readMs = 0;
    auto once = [&] {
        auto request = std::make_shared<PostRequest>(server.baseUrl() + QStringLiteral("/sdapi/v1/txt2img"),
                                                     QStringLiteral("application/json; charset=utf-8"), false, false,
                                                     true);
        request->params = Json{{"prompt", "a harbour"}, {"batch_size", 4}};
        request->answerErrorStatus = true;
        NetXResponse<QByteArray> response = await(NetX().sendBytes(request, false));
        if (!response.data) {
            state.SkipWithError("the answer did not come");
            return;
        }
        const JsonReader::Limits limits = NetSettings::answerLimits(request->replyCap(), response.data->size());
        std::optional<EnginePictureIO::AnswerPicture> picture;
        readMs += msOf([&] {
            picture = await(EnginePictureIO::pictureOfAnswer(std::move(*response.data), QStringLiteral("images"), false,
                                                             limits));
        });
        if (!picture || picture->size != pictureBytes)
            state.SkipWithError("the picture was not found");
    };
    reportPeak(state, answerBytes, once);
    readMs = 0;
    for (auto _ : state)
        once();
    state.counters["read_ms"] = benchmark::Counter(readMs, benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(state.iterations() * answerBytes);
}

void BM_SdAnswerOfFourPictures(benchmark::State &state)
{
    sdAnswerOfPictures(state, 4);
}

void BM_SdAnswerOfOnePicture(benchmark::State &state)
{
    sdAnswerOfPictures(state, 1);
}

void BM_SdAnswerReceiveFloor(benchmark::State &state)
{
    const QByteArray body = picturesAnswer(4, state.range(0) << 20);
    PreparedAnswerThread server(body);
    const QByteArray post = "POST /sdapi/v1/txt2img HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                            "Content-Length: 2\r\nConnection: close\r\n\r\n{}";
    const quint16 port = server.port();
    std::vector<char> block(1 << 20);
    // Blocking reads into one buffer, as curl does with its output thrown away.
    auto once = [&] {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        qint64 received = 0;
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0
            && ::send(fd, post.constData(), size_t(post.size()), 0) == post.size()) {
            for (ssize_t got; (got = ::recv(fd, block.data(), block.size(), 0)) > 0;)
                received += got;
        }
        ::close(fd);
        if (received < body.size())
            state.SkipWithError("the answer was cut");
    };
    reportPeak(state, body.size(), once);
    for (auto _ : state)
        once();
    state.SetBytesProcessed(state.iterations() * body.size());
}

void BM_SdAnswerCurlReceive(benchmark::State &state)
{
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty()) {
        state.SkipWithError("curl is not installed");
        return;
    }
    const QByteArray body = picturesAnswer(int(state.range(0)), state.range(1) << 20);
    PreparedAnswerThread server(body);
    const QStringList arguments = {QStringLiteral("--silent"), QStringLiteral("--show-error"), QStringLiteral("--fail"),
                                   QStringLiteral("--output"), QStringLiteral("/dev/null"), QStringLiteral("--data"),
                                   QStringLiteral("{}"), server.baseUrl() + QStringLiteral("/sdapi/v1/txt2img")};
    for (auto _ : state) {
        QProcess process;
        process.start(curl, arguments);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            state.SkipWithError("curl failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * body.size());
}

void BM_SdAnswerOfEmptyPictures(benchmark::State &state)
{
    const qint64 answerBytes = state.range(0) << 20;
    const QByteArray body = R"({"images":["pic")" + QByteArray(R"(,"")").repeated(int(answerBytes / 3)) + "]}";
    const JsonReader::Limits limits = NetSettings::answerLimits(NetSettings::maxReplyBytes(), body.size());
    auto once = [&] {
        benchmark::DoNotOptimize(AnswerScan::textOf(body, "images", false, limits).has_value());
    };
    reportPeak(state, body.size(), once);
    for (auto _ : state)
        once();
    state.SetBytesProcessed(state.iterations() * body.size());
}

// An answer of about `bytes` whose members are named with escapes: each named "\u0061" (the
// reader holds one member, replaced each time), or each a list under "im\u0061ges" (the picture's
// key, so that each takes the place of the one before).
QByteArray escapedNamesAnswer(qint64 bytes, bool pictureKeys)
{
    const QByteArray member = pictureKeys ? R"("im\u0061ges":["p"],)" : R"("\u0061":"",)";
    return "{" + member.repeated(int(bytes / member.size())) + R"("images":["pic"]})";
}

void BM_SdAnswerOfEscapedNames(benchmark::State &state)
{
    const bool pictureKeys = state.range(0) == 1;
    const bool smoke = qEnvironmentVariableIntValue("PIXVANE_BENCH_SMOKE") != 0;
    const QByteArray body = escapedNamesAnswer((pictureKeys ? 5000000 * qint64(19) : qint64(120) << 20) / (smoke ? 16 : 1),
                                               pictureKeys);
    const JsonReader::Limits limits = NetSettings::answerLimits(NetSettings::maxReplyBytes(), body.size());
    auto once = [&] { benchmark::DoNotOptimize(AnswerScan::textOf(body, "images", false, limits).has_value()); };
    reportPeak(state, body.size(), once);
    for (auto _ : state)
        once();
    double readerMs = 0;
    for (int i = 0; i < 3; ++i)
        readerMs += msOf([&] { benchmark::DoNotOptimize(JsonReader::read(body, limits).value.is_discarded()); }) / 3;
    double ownMs = 0;
    for (int i = 0; i < 3; ++i)
        ownMs += msOf(once) / 3;
    // The same scan with no bound on values, cancelled from another thread once it has started.
    JsonReader::Limits unbounded = limits;
    unbounded.values = 0;
    auto flag = std::make_shared<CancelFlag>();
    unbounded.cancel = flag;
    std::chrono::steady_clock::time_point cancelled;
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        cancelled = std::chrono::steady_clock::now();
        flag->cancel(QStringLiteral("the benchmark"));
    });
    const bool found = AnswerScan::textOf(body, "images", false, unbounded).has_value();
    const auto ended = std::chrono::steady_clock::now();
    canceller.join();
    if (found)
        state.SkipWithError("the cancelled scan found the picture");
    state.counters["reader_ms"] = readerMs;
    state.counters["x_reader"] = ownMs / readerMs;
    state.counters["cancel_ms"] = std::chrono::duration<double, std::milli>(ended - cancelled).count();
    state.SetBytesProcessed(state.iterations() * body.size());
}

// An answer of one picture of `bytes` of base64 text with `odd` at its middle.
QByteArray oddPictureAnswer(qint64 bytes, const QByteArray &odd)
{
    QByteArray picture(qsizetype(bytes), 'A');
    picture.replace(picture.size() / 2, odd.size(), odd);
    return R"({"images":[")" + picture + R"("],"parameters":{"prompt":"a harbour"},"info":"{}"})";
}

void BM_SdAnswerOfOddPicture(benchmark::State &state)
{
    const bool smoke = qEnvironmentVariableIntValue("PIXVANE_BENCH_SMOKE") != 0;
    static const QByteArray odds[] = {"\x80", "\xc3\xa9", "\\u00e9"};
    const QByteArray body = oddPictureAnswer((state.range(0) << 20) / (smoke ? 16 : 1), odds[state.range(1)]);
    const JsonReader::Limits limits = NetSettings::answerLimits(NetSettings::maxReplyBytes(), body.size());
    bool found = false;
    auto once = [&] { found = AnswerScan::textOf(body, "images", false, limits).has_value(); };
    reportPeak(state, body.size(), once);
    for (auto _ : state)
        once();
    const double readerMs = msOf([&] {
        benchmark::DoNotOptimize(JsonReader::read(AnswerText::repaired(body), limits).value.is_discarded());
    });
    const double ownMs = msOf(once);
    // Cancels spread over the scan's run, from its start to past its usual end.
    double cancelMs = 0;
    for (int step = 0; step < 8; ++step) {
        JsonReader::Limits watched = limits;
        auto flag = std::make_shared<CancelFlag>();
        watched.cancel = flag;
        std::chrono::steady_clock::time_point cancelled;
        std::thread canceller([&] {
            std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ownMs * step / 7));
            cancelled = std::chrono::steady_clock::now();
            flag->cancel(QStringLiteral("the benchmark"));
        });
        // A cancel after the scan's last look finds it done: what counts is how long it ran on.
        benchmark::DoNotOptimize(AnswerScan::textOf(body, "images", false, watched).has_value());
        const auto ended = std::chrono::steady_clock::now();
        canceller.join();
        cancelMs = std::max(cancelMs, std::chrono::duration<double, std::milli>(ended - cancelled).count());
    }
    state.counters["found"] = found ? 1 : 0;
    state.counters["reader_ms"] = readerMs;
    state.counters["x_reader"] = ownMs / readerMs;
    state.counters["cancel_ms"] = cancelMs;
    state.SetBytesProcessed(state.iterations() * body.size());
}

const BenchSetup setup([](int, char **) -> std::optional<int> {
    PictureLimits::install();
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    const bool smoke = qEnvironmentVariableIntValue("PIXVANE_BENCH_SMOKE") != 0;
    const int64_t requestSide = smoke ? 512 : 2048;
    const int64_t answerSide = smoke ? 1024 : 8192;
    for (auto [name, fn] : {std::pair{"BM_SdExpandRequest", &BM_SdExpandRequest},
                            std::pair{"BM_ReadBase64Floor", &BM_ReadBase64Floor},
                            std::pair{"BM_TaskRepaintJob", &BM_TaskRepaintJob}})
        benchmark::RegisterBenchmark(name, fn)->Arg(requestSide)->Unit(benchmark::kMillisecond)->UseRealTime();
    for (auto [name, fn] : {std::pair{"BM_SdAnswerWrite", &BM_SdAnswerWrite},
                            std::pair{"BM_Base64WriteFloor", &BM_Base64WriteFloor}})
        benchmark::RegisterBenchmark(name, fn)->Arg(answerSide)->Unit(benchmark::kMillisecond)->UseRealTime();
    const int64_t pictureMb = smoke ? 4 : 64;
    benchmark::RegisterBenchmark("BM_SdAnswerReceiveFloor", &BM_SdAnswerReceiveFloor)
        ->Arg(pictureMb)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    // Each shape of answer beside curl receiving it: four pictures in all of it, four of a quarter
    // each, and one.
    auto *fourPictures = benchmark::RegisterBenchmark("BM_SdAnswerOfFourPictures", &BM_SdAnswerOfFourPictures);
    auto *curlReceive = benchmark::RegisterBenchmark("BM_SdAnswerCurlReceive", &BM_SdAnswerCurlReceive);
    for (const int64_t mb : {pictureMb, pictureMb / 4}) {
        fourPictures->Arg(mb)->Unit(benchmark::kMillisecond)->UseRealTime();
        curlReceive->Args({4, mb})->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    auto *onePicture = benchmark::RegisterBenchmark("BM_SdAnswerOfOnePicture", &BM_SdAnswerOfOnePicture);
    for (const int64_t mb : smoke ? std::vector<int64_t>{4} : std::vector<int64_t>{24, 64}) {
        onePicture->Arg(mb)->Unit(benchmark::kMillisecond)->UseRealTime();
        curlReceive->Args({1, mb})->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    benchmark::RegisterBenchmark("BM_SdAnswerOfEscapedNames", &BM_SdAnswerOfEscapedNames)
        ->Arg(0)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    auto *oddPicture = benchmark::RegisterBenchmark("BM_SdAnswerOfOddPicture", &BM_SdAnswerOfOddPicture);
    for (const int64_t odd : {0, 1, 2})
        oddPicture->Args({100, odd})->Unit(benchmark::kMillisecond)->UseRealTime();
    oddPicture->Args({400, 0})->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BM_SdAnswerOfEmptyPictures", &BM_SdAnswerOfEmptyPictures)
        ->Arg(smoke ? 4 : 29)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    return std::nullopt;
});

} // namespace
