// The network layer's own costs: encoding a cloud job's form body, reading large envelopes, a
// whole request over loopback against the backend double, a picture-sized reply with and without
// its log lines, the peak memory of a large download and that of an answer without end (or of
// crafted framing) along every way an answer is read, what is made of an answer after it is read
// (its JSON values, its text) with the longest the window's loop waited meanwhile, that of a
// window's picture tiles from a hostile CDN, and how long a style sheet's tiles take to fill from
// a far CDN.
#include "backend_double.h"
#include "cdn_double.h"
#include "bench_main.h"
#include "bench_memory.h"
#include "download_double.h"
#include "hostile_pictures.h"
#include "http_double_server.h"
#include "http_double_thread.h"
#include "model/prompt_word_list.h"
#include "net/ali_log.h"
#include "net/backend_call.h"
#include "net/base_response.h"
#include "net/cancel_token.h"
#include "net/download_request.h"
#include "net/get_request.h"
#include "net/kivo_client.h"
#include "net/netx.h"
#include "net/netx_exception.h"
#include "net/picture_downloads.h"
#include "net/post_request.h"
#include "picture/picture_covering.h"
#include "picture/picture_limits.h"
#include "parts_body.h"
#include "photoshop/https_script_fetcher.h"
#include "raw_answer_peer.h"
#include "style_catalogue.h"
#include "ui/pictures/image_loader_x.h"
#include "ui/pictures/picture_view.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <numeric>
#include <vector>

#include <unistd.h>
#include <malloc.h>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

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
    const QByteArray body = QByteArray::fromStdString(Json{{"code", 1}, {"msg", "success"}, {"data", {{"list", list}, {"page_size", 20}}}}.dump());
    for (auto _ : state) {
        const auto response = BaseResponse<PromptWordList>::fromJson(body, &PromptWordList::fromJson);
        benchmark::DoNotOptimize(response.data->list.size());
    }
    state.SetBytesProcessed(state.iterations() * body.size());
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

// Runs `task` on the event loop to its end.
void finish(QCoro::Task<> task)
{
    bool done = false;
    auto waiter = [&]() -> QCoro::Task<> {
        co_await task;
        done = true;
    };
    auto running = waiter();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

// An engine's answer of about `bytes` bytes: one Base64 picture inside a JSON object.
QByteArray pictureReply(qint64 bytes)
{
    const QByteArray picture = HttpDoubleServer::streamSlice(0, bytes / 4 * 3).toBase64();
    return R"({"images":[")" + picture + R"("],"parameters":{"steps":20,"sampler_name":"Euler a"},"info":"{}"})";
}

// An engine POST whose answer is a picture of range(0) MB, with its request and answer log lines
// (range(1) = 1) or without (0): the difference is what logging the answer costs.
void BM_LoopbackPictureReply(benchmark::State &state)
{
    HttpDoubleServer server;
    server.listen();
    const QByteArray body = pictureReply(state.range(0) << 20);
    server.route(QStringLiteral("/sdapi/v1/img2img"), [&](const RecordedRequest &) {
        return HttpDoubleServer::Answer{200, "application/json", body};
    });
    for (auto _ : state) {
        auto request = std::make_shared<PostRequest>(server.baseUrl() + QStringLiteral("/sdapi/v1/img2img"),
                                                     QStringLiteral("application/json; charset=utf-8"), false,
                                                     state.range(1) != 0, true);
        request->params = Json{{"prompt", "a cat"}, {"steps", 20}};
        finish([&]() -> QCoro::Task<> {
            const NetXResponse<QString> response = co_await NetX().sendText(request, false);
            benchmark::DoNotOptimize(response.data->size());
        }());
    }
    state.SetBytesProcessed(state.iterations() * body.size());
}
BENCHMARK(BM_LoopbackPictureReply)->Args({50, 0})->Args({50, 1})->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr const char *downloadChildFlag = "--download-child";

// The time the calling thread has run and waited for a processor, in ns (the kernel's schedstat).
qint64 threadScheduledNs()
{
    QFile stat(QStringLiteral("/proc/thread-self/schedstat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = stat.readAll().split(' ');
    return fields.value(0).toLongLong() + fields.value(1).toLongLong();
}

// The child of BM_DownloadPeakRss: downloads argv[2] into argv[3] and prints its resident memory
// before the download and its peak, in kB, then the longest the window's loop went without a turn
// meanwhile, and the longest of those pauses the thread slept in a call (a disk write, a file's
// commit) rather than ran or waited for a processor, in ms. A process of its own, so no other
// benchmark's memory counts in the peak.
int downloadChild(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 before = BenchMemory::statusKb("VmRSS");
    QElapsedTimer sinceTurn;
    qint64 scheduledAtTurn = threadScheduledNs();
    qint64 longestGapNs = 0;
    qint64 longestSleepNs = 0;
    QTimer turns;
    turns.setInterval(1);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        const qint64 gap = sinceTurn.nsecsElapsed();
        const qint64 scheduled = threadScheduledNs();
        sinceTurn.restart();
        longestGapNs = qMax(longestGapNs, gap);
        longestSleepNs = qMax(longestSleepNs, gap - (scheduled - scheduledAtTurn));
        scheduledAtTurn = scheduled;
    });
    sinceTurn.start();
    turns.start();
    bool ok = false;
    finish([&]() -> QCoro::Task<> {
        const auto response = co_await NetX().download(
            std::make_shared<DownloadRequest>(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3])));
        ok = response && response->code == 200;
    }());
    std::printf("%lld %lld %lld %lld\n", static_cast<long long>(before),
                static_cast<long long>(BenchMemory::statusKb("VmHWM")), static_cast<long long>(longestGapNs / 1000000),
                static_cast<long long>(longestSleepNs / 1000000));
    return ok ? 0 : 1;
}

// Peak resident memory of a process that downloads a file of range(0) MB from the loopback double
// (which streams it, so the double's own memory stays flat).
void BM_DownloadPeakRss(benchmark::State &state)
{
    HttpDoubleServer server;
    server.listen();
    const qint64 length = qint64(state.range(0)) << 20;
    server.route(QStringLiteral("/big.bin"), [&](const RecordedRequest &) {
        HttpDoubleServer::Answer answer{200, "application/octet-stream", {}};
        answer.streamLength = length;
        return answer;
    });
    QTemporaryDir dir;
    qint64 before = 0;
    qint64 peak = 0;
    qint64 longestGap = 0;
    qint64 longestSleep = 0;
    for (auto _ : state) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(downloadChildFlag), server.baseUrl() + QStringLiteral("/big.bin"),
                     dir.filePath(QStringLiteral("big.bin"))});
        while (child.state() != QProcess::NotRunning)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        if (child.exitCode() != 0 || figures.size() != 4) {
            state.SkipWithError(child.exitStatus() == QProcess::CrashExit ? "the download's process crashed"
                                                                          : "the download failed");
            break;
        }
        before = figures[0].toLongLong();
        peak = qMax(peak, figures[1].toLongLong());
        longestGap = qMax(longestGap, figures[2].toLongLong());
        longestSleep = qMax(longestSleep, figures[3].toLongLong());
        QFile::remove(dir.filePath(QStringLiteral("big.bin")));
    }
    state.counters["rss_before_MB"] = double(before) / 1024;
    state.counters["peak_rss_MB"] = double(peak) / 1024;
    state.counters["loop_longest_gap_ms"] = double(longestGap);
    state.counters["loop_longest_sleep_ms"] = double(longestSleep);
    state.SetBytesProcessed(state.iterations() * length);
}

constexpr const char *endlessChildFlag = "--endless-reply-child";

// The ways an answer is asked for: a GET, a backend call's form POST, an engine's POST whose body is
// made while it is sent, a download to a file, and the script fetcher (with its own cap of 16 MB).
// Then the ways past the reader: a GET read as JSON (an engine's model list), a backend call read
// as its envelope (the login), the usage log, which drops its answer, and a GET read as text.
enum class ReplyPath { get, formPost, streamedPost, download, fetcher, json, backendPost, usageLog, text };
// How an answer without end comes: announcing a length far past any cap, ending with the
// connection, in chunks of 64 KB, in one chunk announced larger than any answer, as a chunk-size
// line without end, as interim answers without end, or under an error status as one endless chunk
// or without length (the crafted ones end after the cap and 256 MB, for a client that reads on);
// and one whole answer: a single chunk of exactly the cap. Then JSON answers within the cap that
// swell once read: an array of 30 MB (half the cap when that is less) of empty objects, of empty
// texts, of numbers.
enum class ReplyFraming {
    declaredLength,
    withoutLength,
    chunks,
    oneChunk,
    sizeLine,
    capChunk,
    interims,
    errorChunk,
    errorWithoutLength,
    tinyObjects,
    emptyTexts,
    numbers,
};

const char *pathName(ReplyPath path)
{
    switch (path) {
    case ReplyPath::get:
        return "get";
    case ReplyPath::formPost:
        return "form-post";
    case ReplyPath::streamedPost:
        return "streamed-post";
    case ReplyPath::download:
        return "download";
    case ReplyPath::fetcher:
        return "script-fetcher";
    case ReplyPath::json:
        return "json";
    case ReplyPath::backendPost:
        return "backend-post";
    case ReplyPath::usageLog:
        return "usage-log";
    case ReplyPath::text:
        return "text";
    }
    return "";
}

// How a child's request ended: whole, refused as a bad answer (too large, an error status), failed
// otherwise as the request layer counts it (a malformed or cut answer), or in another way (a
// time-out, a cancel).
enum class Ended { otherwise = 0, badAnswer = 1, whole = 2, otherFailure = 3 };

Ended endingOf(const std::optional<NetXException> &failure)
{
    if (!failure)
        return Ended::whole;
    switch (failure->errorType()) {
    case NetXErrorType::incorrect:
        return Ended::badAnswer;
    case NetXErrorType::unknown:
        return Ended::otherFailure;
    default:
        return Ended::otherwise;
    }
}

// A request's end by its failure; one that ended otherwise than whole or as a bad answer says how
// on stderr, unless it was cancelled on purpose.
Ended endedOf(const std::optional<NetXException> &failure, bool cancelled = false)
{
    const Ended ended = endingOf(failure);
    if (ended == Ended::otherwise && !cancelled)
        std::fprintf(stderr, "ended otherwise: %s\n", qPrintable(failure->msg()));
    return ended;
}

// The longest the event loop went without turning while it runs: a timer every few ms notes the
// widest gap between its ticks, as input would wait that long.
class LoopHold {
public:
    LoopHold()
    {
        m_clock.start();
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { note(); });
        m_timer.start(tickMs);
    }
    qint64 longestMs()
    {
        note();
        return m_longest;
    }

private:
    static constexpr int tickMs = 5;
    void note()
    {
        const qint64 now = m_clock.elapsed();
        m_longest = qMax(m_longest, now - m_last);
        m_last = now;
    }
    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// Sockets the process holds.
int openSockets()
{
    int sockets = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        char target[64] = {};
        if (::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target - 1) > 0
            && qstrncmp(target, "socket:", 7) == 0)
            ++sockets;
    }
    return sockets;
}

// Asks `url` along one of the ways past the reader, with a reply cap of `cap`.
QCoro::Task<Ended> askPastTheReader(ReplyPath path, QString url, qint64 cap)
{
    if (path == ReplyPath::usageLog) {
        // The usage log sends with the client's default cap and keeps nothing of the answer: the
        // event is over once its connection is gone.
        const QUrl address(url);
        qputenv("PIXVANE_LOG_URL", address.adjusted(QUrl::RemovePath | QUrl::RemoveQuery).toString().toUtf8());
        qputenv("PIXVANE_MAX_REPLY_MB", QByteArray::number(cap >> 20));
        const int before = openSockets();
        AliLog log(nullptr);
        log.Send(QStringLiteral("bench"));
        while (openSockets() <= before)
            co_await QCoro::sleepFor(std::chrono::milliseconds(2));
        while (openSockets() > before)
            co_await QCoro::sleepFor(std::chrono::milliseconds(2));
        co_await QCoro::sleepFor(std::chrono::milliseconds(200));
        co_return Ended::otherwise;
    }
    if (path == ReplyPath::backendPost) {
        auto post = std::make_shared<PostRequest>(url, QString::fromLatin1(PostRequest::formContentType), false, false, true);
        post->addParam(QStringLiteral("account"), "bench");
        post->maxReplyBytes = cap;
        post->overallTimeout = 0;
        auto posting = BackendCall::post<Json>(NetX(), post, {}, false);
        const BaseResponse<Json> response = co_await posting;
        co_return response.isBadAnswer() ? Ended::badAnswer : response.isOK() ? Ended::whole : Ended::otherwise;
    }
    auto request = std::make_shared<GetRequest>(url);
    request->printLog = false;
    request->maxReplyBytes = cap;
    request->overallTimeout = 0;
    KivoClient client;
    if (path == ReplyPath::json) {
        auto sending = client.trySendJson(request);
        const KivoClient::Sent<Json> sent = co_await sending;
        co_return endedOf(sent.failure);
    }
    auto sending = client.trySendText(request);
    const KivoClient::Sent<QString> sent = co_await sending;
    co_return endedOf(sent.failure);
}

// The child of BM_EndlessReplyPeakRss: asks argv[2] for an answer that never ends, with a reply cap
// of argv[3] MB, along the path named by argv[4]. Prints its resident memory before the request and
// its peak, in kB, how the request ended (Ended; the way it ended otherwise on stderr) and the
// longest its event loop waited meanwhile, in ms. A download of an endless body ends at its own
// limit, set to the cap here (or is cancelled once twice the cap is on disk): its memory stays flat.
int endlessChild(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString url = QString::fromLocal8Bit(argv[2]);
    const qint64 cap = qint64(QByteArray(argv[3]).toLongLong()) << 20;
    qputenv("PIXVANE_MAX_DOWNLOAD_MB", argv[3]);
    const QByteArray path = argv[4];
    QTemporaryDir folder;
    const qint64 before = BenchMemory::statusKb("VmRSS");
    Ended ended = Ended::otherwise;
    LoopHold hold;
    finish([&]() -> QCoro::Task<> {
        for (const ReplyPath past : {ReplyPath::json, ReplyPath::backendPost, ReplyPath::usageLog, ReplyPath::text}) {
            if (path == pathName(past)) {
                auto asking = askPastTheReader(past, url, cap);
                ended = co_await asking;
                co_return;
            }
        }
        if (path == pathName(ReplyPath::fetcher)) {
            HttpsScriptFetcher fetcher({DownloadDouble::authority()});
            const std::optional<QByteArray> script = co_await fetcher.fetch(QUrl(url));
            ended = script ? Ended::whole : Ended::badAnswer;
            co_return;
        }
        KivoClient client;
        if (path == pathName(ReplyPath::download)) {
            auto request = std::make_shared<DownloadRequest>(url, folder.filePath(QStringLiteral("setup.exe")));
            request->cancelToken = std::make_shared<CancelToken>();
            request->overallTimeout = 0;
            client.onReceiveProgress = [&](qint64 received, qint64) {
                if (received > 2 * cap)
                    request->cancelToken->cancel();
            };
            const KivoClient::Sent<QString> sent = co_await client.tryDownload(request);
            ended = endedOf(sent.failure, request->cancelToken->isCancelled());
            co_return;
        }
        std::shared_ptr<NetXAbsRequest> request;
        if (path == pathName(ReplyPath::streamedPost)) {
            auto post = std::make_shared<PostRequest>(url, QStringLiteral("application/json"), false, false, true);
            // A body made while it is sent, as an engine's request is.
            post->body = std::make_shared<PartsBody>(R"({"prompt":"a cat"})");
            request = post;
        } else if (path == pathName(ReplyPath::formPost)) {
            auto post = std::make_shared<PostRequest>(url, QString::fromLatin1(PostRequest::formContentType), false, false, true);
            post->addParam(QStringLiteral("task_id"), "task-1");
            request = post;
        } else {
            request = std::make_shared<GetRequest>(url);
        }
        request->printLog = false;
        request->maxReplyBytes = cap;
        request->overallTimeout = 0;
        const KivoClient::Sent<QByteArray> sent = co_await client.trySendBytes(request);
        ended = endedOf(sent.failure);
    }());
    std::printf("%lld %lld %d %lld\n", static_cast<long long>(before),
                static_cast<long long>(BenchMemory::statusKb("VmHWM")), int(ended),
                static_cast<long long>(hold.longestMs()));
    return 0;
}

// The answer of a swelling framing: an array of one value over and over, `bytes` long in all.
RawAnswerPeer::Script swellingAnswer(ReplyFraming framing, qint64 cap)
{
    const QByteArray unit = framing == ReplyFraming::tinyObjects ? "{}," : framing == ReplyFraming::emptyTexts ? "\"\"," : "0,";
    const qint64 bytes = qMin<qint64>(qint64(30) << 20, cap / 2);
    const qint64 fill = (bytes - 2 - unit.size()) / unit.size() * unit.size();
    const QByteArray tail = unit.chopped(1) + "]";
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
        + QByteArray::number(1 + fill + tail.size()) + "\r\n\r\n[";
    return {head, {}, unit.repeated(int((64 << 10) / unit.size())), fill, tail};
}

// The framings the loopback double streams itself.
bool servedByDouble(ReplyFraming framing)
{
    return framing == ReplyFraming::declaredLength || framing == ReplyFraming::withoutLength
        || framing == ReplyFraming::chunks || framing == ReplyFraming::oneChunk;
}

// The crafted answer of a framing the double does not stream.
RawAnswerPeer::Script craftedAnswer(ReplyFraming framing, qint64 cap)
{
    static const QByteArray chunked = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
    // A client that reads on is let go after this much, so that a run ends whatever it does.
    const qint64 withoutEnd = cap + (qint64(256) << 20);
    const QByteArray piece = HttpDoubleServer::streamSlice(0, 64 << 10);
    switch (framing) {
    case ReplyFraming::sizeLine:
        return {chunked + "1", {}, QByteArray(4096, '0'), withoutEnd, {}, false, true};
    case ReplyFraming::capChunk:
        return {chunked + QByteArray::number(cap, 16) + "\r\n", {}, piece, cap, "\r\n0\r\n\r\n"};
    case ReplyFraming::interims:
        return {{}, {}, "HTTP/1.1 100 Continue\r\n\r\n", withoutEnd, {}, false, true};
    case ReplyFraming::errorChunk:
        return {"HTTP/1.1 500 Internal Server Error\r\nTransfer-Encoding: chunked\r\n\r\n10000000000\r\n", {}, piece,
                withoutEnd, {}, false, true};
    case ReplyFraming::errorWithoutLength:
        return {"HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/html\r\n\r\n", {}, piece, withoutEnd, {}, false,
                true};
    case ReplyFraming::tinyObjects:
    case ReplyFraming::emptyTexts:
    case ReplyFraming::numbers:
        return swellingAnswer(framing, cap);
    default:
        return {};
    }
}

// Peak resident memory of a process whose request gets an answer without end (or one as large as
// its cap), cut at a reply cap of range(0) MB, along each ReplyPath (range(1)) and in each
// ReplyFraming (range(2)). The cap bounds what is kept; the peak shows what the way there costs
// besides. The script fetcher keeps its own cap of 16 MB; a download's body goes to its file.
void BM_EndlessReplyPeakRss(benchmark::State &state)
{
    const auto path = ReplyPath(state.range(1));
    const auto framing = ReplyFraming(state.range(2));
    const qint64 cap = path == ReplyPath::fetcher ? HttpsScriptFetcher::maxScriptBytes : qint64(state.range(0)) << 20;
    const bool tls = path == ReplyPath::fetcher;
    HttpDoubleServer server;
    server.setFallback([framing](const RecordedRequest &) {
        HttpDoubleServer::Answer answer{200, "application/json", {}};
        answer.streamLength = HttpDoubleServer::endlessStream;
        if (framing == ReplyFraming::declaredLength)
            answer.headers.append({"Content-Length", QByteArray::number(qint64(1) << 40)});
        else if (framing == ReplyFraming::chunks)
            answer.streamChunk = qint64(64) << 10;
        else if (framing == ReplyFraming::oneChunk)
            answer.streamChunk = qint64(1) << 40;
        return answer;
    });
    RawAnswerPeer peer(craftedAnswer(framing, cap));
    QString base;
    if (servedByDouble(framing)) {
        if (tls)
            server.listenTls(DownloadDouble::authority(), DownloadDouble::key());
        else
            server.listen();
        base = server.baseUrl();
    } else {
        if (tls)
            peer.listenTls(DownloadDouble::authority(), DownloadDouble::key());
        else
            peer.listen();
        base = peer.url({});
    }
    // The fetcher takes scripts from the configured CDN alone.
    qputenv("PIXVANE_CDN_URL", base.toUtf8());
    qint64 before = 0;
    qint64 peak = 0;
    qint64 holdMs = 0;
    Ended ended = Ended::otherwise;
    for (auto _ : state) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(endlessChildFlag), base + QStringLiteral("/sdapi/v1/txt2img"),
                     QString::number(cap >> 20), QString::fromLatin1(pathName(path))});
        while (child.state() != QProcess::NotRunning)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        if (child.exitCode() != 0 || figures.size() != 4) {
            state.SkipWithError("the child failed");
            break;
        }
        before = figures[0].toLongLong();
        peak = qMax(peak, figures[1].toLongLong());
        ended = Ended(figures[2].toInt());
        holdMs = qMax(holdMs, figures[3].toLongLong());
    }
    qunsetenv("PIXVANE_CDN_URL");
    static constexpr const char *framingNames[] = {"declared length",         "without length",
                                                   "64 KB chunks",            "one chunk",
                                                   "chunk-size line",         "one chunk of the cap",
                                                   "interim answers",         "error status, one chunk",
                                                   "error status, no length", "[{},{},...]",
                                                   "[\"\",\"\",...]",             "[0,0,...]"};
    state.SetLabel(std::string(pathName(path)) + ", " + framingNames[int(framing)]);
    state.counters["cap_MB"] = double(cap >> 20);
    state.counters["ended_bad_answer"] = ended == Ended::badAnswer ? 1 : 0;
    state.counters["ended_other_failure"] = ended == Ended::otherFailure ? 1 : 0;
    state.counters["ended_whole"] = ended == Ended::whole ? 1 : 0;
    state.counters["rss_before_MB"] = double(before) / 1024;
    state.counters["peak_rss_MB"] = double(peak) / 1024;
    state.counters["peak_over_cap"] = double(peak - before) / 1024 / double(cap >> 20);
    state.counters["longest_hold_ms"] = double(holdMs);
}

// --- Picture tiles ---------------------------------------------------------------------------
// A hostile CDN's tiles through the window's picture loader: decode bombs (a PNG of a few hundred
// KB that is 5600 px a side), pictures just under the download cap of 64 MB, icons whose directory
// says 256 px and which hold a PNG of 8000 px, PNGs of 990 text chunks that each inflate past
// libpng's limit, and PNGs of 8 MB whose pixels' stream goes on with 8 GB of zeros after the last
// row.

constexpr const char *tilesChildFlag = "--picture-tiles-child";

// Loads argv[3] tiles of argv[4] px a side from argv[2] ("<base>/<i>.png"), as the style sheet
// does, and waits until each has its picture or its error view. Prints, in kB: the memory before,
// the peak, what the shown tiles hold once loaded, and the peak of a second load of the same tiles
// (after the first let go: from the window's tiles, or from the disk cache), and of a load by a
// new loader (the window opened again: from the disk cache); then how many tiles showed a picture,
// and how long each of the three loads took in ms.
int tilesChild(int argc, char **argv)
{
    QApplication app(argc, argv);
    PictureLimits::install();
    const QString base = QString::fromLocal8Bit(argv[2]);
    const int count = QByteArray(argv[3]).toInt();
    const int side = QByteArray(argv[4]).toInt();
    QTemporaryDir cache;
    auto loader = std::make_unique<ImageLoaderX>(cache.path(), PictureDownloads::downloader());
    int loaded = 0;
    QElapsedTimer took;
    const auto load = [&] {
        took.start();
        std::vector<std::unique_ptr<PictureView>> views;
        for (int i = 0; i < count; ++i) {
            views.emplace_back(loader->loadImage(base + QStringLiteral("/%1.png").arg(i), {}));
            views.back()->resize(side, side);
            views.back()->show();
        }
        const auto settled = [&] {
            return std::all_of(views.begin(), views.end(),
                               [](const auto &view) { return view->state() != PictureView::State::loading; });
        };
        // A tile still loading after ten minutes counts as not shown.
        QElapsedTimer waited;
        waited.start();
        while (!settled() && waited.elapsed() < 600000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        loaded = int(std::count_if(views.begin(), views.end(),
                                   [](const auto &view) { return view->state() == PictureView::State::loaded; }));
        return views;
    };
    malloc_trim(0);
    const qint64 before = BenchMemory::statusKb("VmRSS");
    std::vector<std::unique_ptr<PictureView>> shown = load();
    const qint64 loadMs = took.elapsed();
    const qint64 peak = BenchMemory::statusKb("VmHWM");
    malloc_trim(0);
    const qint64 held = BenchMemory::statusKb("VmRSS") - before;
    shown.clear();
    QCoreApplication::processEvents();
    malloc_trim(0);
    const qint64 reloadPeak = BenchMemory::peakRiseKb([&] { shown = load(); });
    const qint64 reloadMs = took.elapsed();
    shown.clear();
    loader = std::make_unique<ImageLoaderX>(cache.path(), PictureDownloads::downloader());
    QCoreApplication::processEvents();
    malloc_trim(0);
    const qint64 cachedPeak = BenchMemory::peakRiseKb([&] { shown = load(); });
    const qint64 cachedMs = took.elapsed();
    std::printf("%lld %lld %lld %lld %d %lld %lld %lld %lld\n", static_cast<long long>(before),
                static_cast<long long>(peak), static_cast<long long>(held), static_cast<long long>(reloadPeak), loaded,
                static_cast<long long>(loadMs), static_cast<long long>(reloadMs), static_cast<long long>(cachedPeak),
                static_cast<long long>(cachedMs));
    return 0;
}

enum class TileKind { decodeBomb, nearCap, iconHoldingLargePng, textChunks, zerosAfterTheLastRow };

QByteArray tileBody(TileKind kind)
{
    switch (kind) {
    case TileKind::decodeBomb:
        return HostilePictures::decodeBombPng();
    case TileKind::nearCap:
        return HostilePictures::nearCapPng();
    case TileKind::iconHoldingLargePng:
        return HostilePictures::icoHoldingLargePng();
    case TileKind::textChunks:
        return HostilePictures::pngWithTextChunks(990, HostilePictures::libpngTextLimitBytes + 100000);
    case TileKind::zerosAfterTheLastRow: {
        QImage picture(256, 256, QImage::Format_RGB32);
        picture.fill(QColor(30, 90, 200));
        return HostilePictures::pngWithZerosAfterItsRows(picture, false, qint64(8) << 30);
    }
    }
    return {};
}

const char *tileLabel(TileKind kind)
{
    switch (kind) {
    case TileKind::decodeBomb:
        return "decode bombs";
    case TileKind::nearCap:
        return "pictures near the cap";
    case TileKind::iconHoldingLargePng:
        return "icons holding an 8000 px PNG";
    case TileKind::textChunks:
        return "PNGs of 990 text chunks";
    case TileKind::zerosAfterTheLastRow:
        return "PNGs with 8 GB of zeros after the last row";
    }
    return "";
}

// Peak resident memory of a window process whose loader shows range(1) tiles of 110 px of one kind
// (range(0): TileKind), each at its own address on the loopback double; and the peak of the second
// load of the same tiles. The time of a tile is a worker's: the two workers share the load.
void BM_PictureTilesPeakRss(benchmark::State &state)
{
    const auto kind = TileKind(state.range(0));
    const int count = int(state.range(1));
    constexpr int side = 110;
    const QByteArray body = tileBody(kind);
    HttpDoubleServer server;
    server.listen();
    server.routePrefix(QStringLiteral("/tiles/"), [&](const RecordedRequest &) {
        HttpDoubleServer::Answer answer{200, "image/png", body};
        // In pieces of about 1 MB: the double's socket writes a body of tens of MB given whole
        // far more slowly than any CDN would send it.
        answer.trickleMs = 1;
        answer.trickleParts = int(std::max<qsizetype>(1, body.size() >> 20));
        return answer;
    });
    qint64 before = 0;
    qint64 peak = 0;
    qint64 held = 0;
    qint64 reloadPeak = 0;
    int loaded = 0;
    qint64 loadMs = 0;
    qint64 reloadMs = 0;
    qint64 cachedPeak = 0;
    qint64 cachedMs = 0;
    for (auto _ : state) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(tilesChildFlag), server.baseUrl() + QStringLiteral("/tiles"),
                     QString::number(count), QString::number(side)});
        while (child.state() != QProcess::NotRunning)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        if (child.exitCode() != 0 || figures.size() != 9) {
            state.SkipWithError("the child failed");
            break;
        }
        before = figures[0].toLongLong();
        peak = qMax(peak, figures[1].toLongLong());
        held = figures[2].toLongLong();
        reloadPeak = figures[3].toLongLong();
        loaded = figures[4].toInt();
        loadMs = figures[5].toLongLong();
        reloadMs = figures[6].toLongLong();
        cachedPeak = figures[7].toLongLong();
        cachedMs = figures[8].toLongLong();
    }
    state.SetLabel(tileLabel(kind));
    state.counters["body_KB"] = double(body.size()) / 1024;
    state.counters["tiles_shown"] = loaded;
    state.counters["rss_before_MB"] = double(before) / 1024;
    state.counters["peak_rss_MB"] = double(peak) / 1024;
    state.counters["peak_rise_MB"] = double(peak - before) / 1024;
    state.counters["held_MB"] = double(held) / 1024;
    state.counters["reload_peak_rise_MB"] = double(reloadPeak) / 1024;
    // The loader decodes its tiles on two workers of their own.
    const double workers = std::min(count, 2);
    state.counters["load_ms_per_tile"] = double(loadMs) * workers / count;
    state.counters["reload_ms_per_tile"] = double(reloadMs) * workers / count;
    state.counters["disk_cache_peak_rise_MB"] = double(cachedPeak) / 1024;
    state.counters["disk_cache_ms_per_tile"] = double(cachedMs) * workers / count;
}

// One tile of 110 px read from a hostile picture's bytes, as a worker of the tile loader reads a
// download, without the loader around it (range(0): TileKind). The time is a worker's for one
// tile; the counter the rise of the peak over one read.
void BM_HostileTileRead(benchmark::State &state)
{
    PictureLimits::install();
    const auto kind = TileKind(state.range(0));
    const QByteArray bytes = tileBody(kind);
    qint64 rise = 0;
    for (auto _ : state) {
        QImage tile;
        const qint64 read = BenchMemory::peakRiseKb(
            [&] { tile = PictureCovering::read(bytes, QSize(110, 110), ImageLoaderX::wholeNetworkPictureBytes); });
        rise = std::max(rise, read);
        if (tile.isNull())
            state.SkipWithError("no tile");
    }
    state.SetLabel(tileLabel(kind));
    state.counters["peak_rise_MB"] = double(rise) / 1024;
}

// A style sheet's thumbnails, none of them cached yet, from the CDN double (on a thread of its own,
// as a CDN is elsewhere, and keeping its connections, as CDNs do) whose every answer comes
// range(1) ms after its request, as a far CDN's do, and the first on each connection range(2) ms
// later still, as the handshakes of a new connection and its TLS make it wait: the time from
// asking for range(0) tiles at once, as a sheet's grid does, to the last one decoded at its tile's
// size. The thumbnails are made before, as a CDN keeps them: the double's own drawing would
// otherwise be what the time measures. requests and connections count what reached the CDN.
// With `drips`, the window asked first for as many tiles of another server, which drips each
// answer a byte every 1.9 s (within the stall bound); they are still loading when the time ends.
// With `stalls`, it asked first for so many tiles of each of as many servers whose answers never
// begin.
void fillStyleTiles(benchmark::State &state, int drips, const std::vector<int> &stalls = {})
{
    const int count = int(state.range(0));
    const int delayMs = int(state.range(1));
    const int handshakesMs = int(state.range(2));
    constexpr int side = 110;
    QStringList names;
    for (int i = 0; i < count; ++i)
        names.append(QStringLiteral("mix_style/bench/style_%1.png").arg(i));
    HttpDoubleThread cdn([&](HttpDoubleServer &server) {
        auto *double_ = new CdnDouble(server);
        for (const QString &name : std::as_const(names))
            double_->addFile(name, StyleCatalogue::drawn(name, QSize(side, side)));
        double_->setDelayMs(delayMs);
        server.setKeepAlive(true);
        server.setNewConnectionDelayMs(handshakesMs);
    });
    std::unique_ptr<HttpDoubleThread> dripping;
    if (drips > 0)
        dripping = std::make_unique<HttpDoubleThread>([](HttpDoubleServer &server) {
            server.routePrefix(QStringLiteral("/drip/"), [](const RecordedRequest &) {
                HttpDoubleServer::Answer answer{200, "image/png", QByteArray(20000, 'x')};
                answer.stall = HttpDoubleServer::Stall::held;
                return answer;
            });
            auto *drip = new QTimer(&server);
            QObject::connect(drip, &QTimer::timeout, &server, [&server] { server.feedHeld(1); });
            drip->start(1900);
        });
    std::vector<std::unique_ptr<HttpDoubleThread>> stalling;
    for (size_t i = 0; i < stalls.size(); ++i)
        stalling.push_back(std::make_unique<HttpDoubleThread>([](HttpDoubleServer &server) {
            server.routePrefix(QStringLiteral("/stalled/"), [](const RecordedRequest &) {
                HttpDoubleServer::Answer answer;
                answer.stall = HttpDoubleServer::Stall::beforeHeaders;
                return answer;
            });
        }));
    const int slowCount = drips + std::accumulate(stalls.begin(), stalls.end(), 0);
    const auto fill = [](ImageLoaderX &loader, QString url, QSize pixels, int &shown, int &done) -> QCoro::Task<> {
        const QImage picture = co_await loader.picture(url, pixels);
        shown += picture.isNull() ? 0 : 1;
        ++done;
    };
    int shown = 0;
    int requests = 0;
    int connections = 0;
    for (auto _ : state) {
        QTemporaryDir cache;
        auto loader = std::make_unique<ImageLoaderX>(cache.path(), PictureDownloads::downloader());
        int connectionsBefore = 0;
        cdn.onDouble([&](HttpDoubleServer &server) {
            server.clearRequests();
            connectionsBefore = server.acceptedConnections();
        });
        shown = 0;
        int done = 0;
        int slowShown = 0;
        int slowDone = 0;
        std::vector<QCoro::Task<>> tiles;
        QElapsedTimer filled;
        filled.start();
        for (int i = 0; i < drips; ++i)
            tiles.push_back(fill(*loader, dripping->baseUrl() + QStringLiteral("/drip/%1.png").arg(i), QSize(side, side),
                                 slowShown, slowDone));
        for (size_t server = 0; server < stalls.size(); ++server) {
            for (int i = 0; i < stalls[server]; ++i)
                tiles.push_back(fill(*loader, stalling[server]->baseUrl() + QStringLiteral("/stalled/%1.png").arg(i),
                                     QSize(side, side), slowShown, slowDone));
        }
        for (const QString &name : std::as_const(names)) {
            const QString url =
                cdn.baseUrl() + QStringLiteral("/cdn/") + name + QStringLiteral("?imageView2/1/w/%1/h/%1").arg(side);
            tiles.push_back(fill(*loader, url, QSize(side, side), shown, done));
        }
        while (done < count)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.SetIterationTime(double(filled.nsecsElapsed()) / 1e9);
        cdn.onDouble([&](HttpDoubleServer &server) {
            requests = int(server.requests().size());
            connections = server.acceptedConnections() - connectionsBefore;
        });
        // The drips and stalls end with their window.
        loader.reset();
        while (slowDone < slowCount)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    std::string label = std::to_string(delayMs) + " ms before each answer, " + std::to_string(handshakesMs)
        + " ms more on a new connection";
    if (drips > 0)
        label += ", after " + std::to_string(drips) + " tiles of a server that drips";
    for (const int tiles : stalls)
        label += ", after " + std::to_string(tiles) + " tiles of a server that stalls";
    state.SetLabel(label);
    state.counters["tiles_shown"] = shown;
    state.counters["requests"] = requests;
    state.counters["connections"] = connections;
}

void BM_StyleTilesFillTime(benchmark::State &state)
{
    fillStyleTiles(state, 0);
}

// As BM_StyleTilesFillTime, the window having asked first for range(3) tiles of a server that drips.
void BM_StyleTilesFillTimeAfterADrip(benchmark::State &state)
{
    fillStyleTiles(state, int(state.range(3)));
}

// As BM_StyleTilesFillTime, the window having asked first for range(3) tiles of a server whose
// answers never begin and range(4) of another.
void BM_StyleTilesFillTimeAfterTwoStalls(benchmark::State &state)
{
    fillStyleTiles(state, 0, {int(state.range(3)), int(state.range(4))});
}

// --- end of the picture tiles ----------------------------------------------------------------

// The download's child mode, and the download's sizes, which depend on the kind of run.
std::optional<int> setUp(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], downloadChildFlag) == 0)
        return downloadChild(argc, argv);
    if (argc == 5 && qstrcmp(argv[1], endlessChildFlag) == 0)
        return endlessChild(argc, argv);
    if (argc == 5 && qstrcmp(argv[1], tilesChildFlag) == 0)
        return tilesChild(argc, argv);
    // The 2 GB download takes seconds and as much disk: the smoke run checks the path on a small file.
    const bool smoke = qEnvironmentVariableIntValue("PIXVANE_BENCH_SMOKE") != 0;
    auto *download = benchmark::RegisterBenchmark("BM_DownloadPeakRss", BM_DownloadPeakRss)
                         ->Unit(benchmark::kMillisecond)
                         ->UseRealTime()
                         ->Iterations(1);
    if (smoke)
        download->Arg(64);
    else
        download->Arg(256)->Arg(2048);
    auto *endless = benchmark::RegisterBenchmark("BM_EndlessReplyPeakRss", BM_EndlessReplyPeakRss)
                        ->Unit(benchmark::kMillisecond)
                        ->UseRealTime()
                        ->Iterations(1);
    const std::vector<int> caps = smoke ? std::vector<int>{16} : std::vector<int>{100, 512};
    for (const int cap : caps) {
        for (const ReplyPath path : {ReplyPath::get, ReplyPath::formPost, ReplyPath::streamedPost}) {
            for (const ReplyFraming framing :
                 {ReplyFraming::declaredLength, ReplyFraming::withoutLength, ReplyFraming::chunks, ReplyFraming::oneChunk,
                  ReplyFraming::sizeLine, ReplyFraming::capChunk, ReplyFraming::interims})
                endless->Args({cap, int(path), int(framing)});
        }
        endless->Args({cap, int(ReplyPath::download), int(ReplyFraming::oneChunk)});
        // Written to the file up to the download's limit.
        endless->Args({cap, int(ReplyPath::download), int(ReplyFraming::chunks)});
        endless->Args({cap, int(ReplyPath::download), int(ReplyFraming::errorChunk)});
        endless->Args({cap, int(ReplyPath::download), int(ReplyFraming::errorWithoutLength)});
    }
    for (const ReplyFraming framing :
         {ReplyFraming::sizeLine, ReplyFraming::oneChunk, ReplyFraming::chunks, ReplyFraming::withoutLength})
        endless->Args({16, int(ReplyPath::fetcher), int(framing)});
    // What is made of an answer past the reader: JSON that swells, and texts of the cap.
    for (const int cap : caps) {
        for (const ReplyPath path : {ReplyPath::json, ReplyPath::backendPost}) {
            for (const ReplyFraming framing : {ReplyFraming::tinyObjects, ReplyFraming::emptyTexts, ReplyFraming::numbers})
                endless->Args({cap, int(path), int(framing)});
        }
        endless->Args({cap, int(ReplyPath::usageLog), int(ReplyFraming::capChunk)});
        endless->Args({cap, int(ReplyPath::text), int(ReplyFraming::capChunk)});
    }
    auto *tiles = benchmark::RegisterBenchmark("BM_PictureTilesPeakRss", BM_PictureTilesPeakRss)
                      ->Unit(benchmark::kMillisecond)
                      ->UseRealTime()
                      ->Iterations(1);
    for (const TileKind kind : {TileKind::decodeBomb, TileKind::nearCap, TileKind::iconHoldingLargePng})
        tiles->Args({int(kind), smoke ? 2 : 20});
    // A few: before their text was left alone each took a worker a minute.
    tiles->Args({int(TileKind::textChunks), smoke ? 2 : 4});
    auto *read = benchmark::RegisterBenchmark("BM_HostileTileRead", BM_HostileTileRead)
                     ->Unit(benchmark::kMillisecond)
                     ->UseRealTime();
    for (const TileKind kind :
         {TileKind::decodeBomb, TileKind::iconHoldingLargePng, TileKind::textChunks, TileKind::zerosAfterTheLastRow})
        read->Arg(int(kind));
    benchmark::RegisterBenchmark("BM_StyleTilesFillTime", BM_StyleTilesFillTime)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(smoke ? 1 : 5)
        ->Args({40, 100, 0})
        ->Args({40, 100, 200});
    // Before each server had its share, the drip held every connection for its downloads' minute.
    benchmark::RegisterBenchmark("BM_StyleTilesFillTimeAfterADrip", BM_StyleTilesFillTimeAfterADrip)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(smoke ? 1 : 3)
        ->Args({40, 100, 0, 16});
    // Before a stalled download gave its turn of those under way up, the stalls held every one
    // until their time-out.
    benchmark::RegisterBenchmark("BM_StyleTilesFillTimeAfterTwoStalls", BM_StyleTilesFillTimeAfterTwoStalls)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(smoke ? 1 : 3)
        ->Args({40, 100, 0, 16, 8});
    return std::nullopt;
}
const BenchSetup setup(setUp);

} // namespace
