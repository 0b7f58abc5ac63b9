// Process start to first painted frame, and idle memory once settled, of the main window and of
// a tool window, beside a bare Qt window built in this tree. Each iteration starts one process.
// BM_OtherMainWindow measures another build of pixvane beside this one (see there).
// Counters: first_frame_ms (mean), ui_cpu_ms and cpu_ms (CPU time up to the first frame, of the UI
// thread and of all threads, mean), rss_MB (idle resident memory, mean), private_MB (idle memory
// the process made for itself: its private dirty pages, heap, stacks and written data, mean).
// Resident memory is mostly the pages of the binary and the shared libraries; clean pages of a
// file only this process maps count as private too, so they are left out: whether another
// process maps the same binary would change the figure.
#include "core/constants.h"
#include "core/json.h"
#include "core/run_secret.h"
#include "fleet/enum_window.h"
#include "fleet/fleet_endpoint.h"
#include "fleet/fleet_host.h"
#include "fleet/multi_window_launcher.h"
#include "fleet/window_fleet.h"
#include "photoshop/event_secret.h"
#include "photoshop/grpc_server.h"
#include "photoshop/ps_event_service.h"

#include "http_double_server.h"
#include "log_sink_double.h"
#include "photoshop_bridge_services.h"

#include <grpcpp/server_context.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <mutex>
#include <set>

#include <fcntl.h>
#include <unistd.h>
#include <functional>
#include <optional>

namespace {

// Idle means after the start-up's last motion: the main window's first page fades in over its
// splash for half a second right after the first frame, and lets go of the splash after that.
constexpr int settleMs = 1500;

double wallClockMs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count() / 1000.0;
}

bool runLoopUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    return done();
}

// Follows the trace file for the first "firstFrame" record of one process. Only lines appended
// since the last look are read: the host process must stay responsive while it waits, since the
// tool window's start-up calls it.
class FrameWatch {
public:
    FrameWatch(const QString &trace, qint64 pid)
        : m_path(QFile::encodeName(trace))
        , m_pid(pid)
    {
    }
    ~FrameWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FrameWatch(const FrameWatch &) = delete;
    FrameWatch &operator=(const FrameWatch &) = delete;

    struct Frame {
        double ms;
        double uiThreadCpuMs;
        double processCpuMs;
    };

    std::optional<Frame> poll()
    {
        // Plain reads: Qt's file device keeps the size it saw when opened and would miss what
        // the window appends later.
        if (m_fd < 0 && (m_fd = ::open(m_path.constData(), O_RDONLY | O_CLOEXEC)) < 0)
            return std::nullopt;
        char chunk[1 << 14];
        ssize_t got;
        while ((got = ::read(m_fd, chunk, sizeof chunk)) > 0)
            m_pending.append(chunk, got);
        qsizetype end;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            const QByteArray line = m_pending.left(end);
            m_pending.remove(0, end + 1);
            if (!line.contains("\"firstFrame\""))
                continue;
            const Json record = Json::parse(line.toStdString(), nullptr, false);
            if (record.is_object() && record.value("pid", qint64(0)) == m_pid)
                return Frame{record["ms"].get<double>(), record.value("uiThreadCpuMs", 0.0),
                             record.value("processCpuMs", 0.0)};
        }
        return std::nullopt;
    }

private:
    QByteArray m_path;
    qint64 m_pid;
    int m_fd = -1;
    QByteArray m_pending;
};

double residentMB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// Private_Dirty of the whole process.
double privateMB(qint64 pid)
{
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly))
        return 0;
    double kb = 0;
    for (const QByteArray &line : rollup.readAll().split('\n')) {
        if (line.startsWith("Private_Dirty:"))
            kb += line.mid(line.indexOf(':') + 1).trimmed().split(' ').first().toDouble();
    }
    return kb / 1024.0;
}

struct Sample {
    double firstFrameMs;
    double uiThreadCpuMs;
    double processCpuMs;
    double rssMB;
    double privateMB;
};

// Starts a process (by `launch`, which answers its pid), waits for its first frame, lets it
// settle and reads its memory; `stop` ends it.
std::optional<Sample> measure(const QString &trace, const std::function<qint64()> &launch,
                              const std::function<void()> &stop)
{
    const double started = wallClockMs();
    const qint64 pid = launch();
    std::optional<FrameWatch::Frame> frame;
    if (pid > 0) {
        FrameWatch watch(trace, pid);
        runLoopUntil(
            [&] {
                if (!frame)
                    frame = watch.poll();
                return frame.has_value();
            },
            20000);
    }
    std::optional<Sample> sample;
    if (frame) {
        runLoopUntil([] { return false; }, settleMs);
        sample = Sample{frame->ms - started, frame->uiThreadCpuMs, frame->processCpuMs, residentMB(pid), privateMB(pid)};
    }
    stop();
    return sample;
}

struct Environment {
    QTemporaryDir dir;
    QString trace = dir.path() + QStringLiteral("/trace.jsonl");

    Environment()
    {
        qputenv("PIXVANE_TRACE_FILE", trace.toLocal8Bit());
        qputenv("PIXVANE_DATA_DIR", (dir.path() + QStringLiteral("/data")).toLocal8Bit());
        qputenv("PIXVANE_LOG_STDERR", "0");
        // The windows never reach past loopback, and each main window takes a free event port.
        qputenv("PIXVANE_EVENT_PORT", "0");
        qputenv("PIXVANE_BACKEND_URL", "http://127.0.0.1:9/");
        qputenv("PIXVANE_LOG_URL", "http://127.0.0.1:9");
        qputenv("PIXVANE_CDN_URL", "https://127.0.0.1:9/pixvane/");
    }
};

QString sibling(const char *relative)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(relative);
}

// `logUrl`: the usage log service the windows send to (none: unreachable).
void report(benchmark::State &state, const std::function<std::optional<Sample>(const QString &trace)> &once,
            const QString &logUrl = {})
{
    Environment environment;
    if (!logUrl.isEmpty())
        qputenv("PIXVANE_LOG_URL", logUrl.toLocal8Bit());
    double frames = 0;
    double uiCpu = 0;
    double cpu = 0;
    double memory = 0;
    double own = 0;
    int samples = 0;
    for (auto _ : state) {
        const std::optional<Sample> sample = once(environment.trace);
        if (!sample) {
            state.SkipWithError("the window showed no frame");
            return;
        }
        state.SetIterationTime(sample->firstFrameMs / 1000.0);
        frames += sample->firstFrameMs;
        uiCpu += sample->uiThreadCpuMs;
        cpu += sample->processCpuMs;
        memory += sample->rssMB;
        own += sample->privateMB;
        ++samples;
    }
    state.counters["first_frame_ms"] = frames / samples;
    state.counters["ui_cpu_ms"] = uiCpu / samples;
    state.counters["cpu_ms"] = cpu / samples;
    state.counters["rss_MB"] = memory / samples;
    state.counters["private_MB"] = own / samples;
}

std::optional<Sample> standaloneProcess(const QString &trace, const QString &program)
{
    QProcess process;
    return measure(
        trace,
        [&] {
            process.start(program, {});
            return process.waitForStarted() ? process.processId() : qint64(0);
        },
        [&] {
            process.kill();
            process.waitForFinished();
        });
}

// In a tree with shared modules (a developer's build/) the program loads some eighty shared
// libraries, its own modules and gRPC's, that the statically linked program does not: its start-up
// and memory would say nothing about the program a designer runs.
bool linkedAsShipped(benchmark::State &state)
{
#ifdef PIXVANE_SHARED_MODULES
    state.SkipWithError("this tree links the modules as shared libraries: measure start-up in a tree with static "
                        "modules, e.g. PIXVANE_BUILD_DIR=$PWD/build-static scripts/bench");
    return false;
#else
    (void)state;
    return true;
#endif
}

void BM_BareQtWindow(benchmark::State &state)
{
    report(state, [](const QString &trace) { return standaloneProcess(trace, sibling("bare_window")); });
}
BENCHMARK(BM_BareQtWindow)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MainWindow(benchmark::State &state)
{
    if (!linkedAsShipped(state))
        return;
    report(state, [](const QString &trace) { return standaloneProcess(trace, sibling("../../src/app/pixvane")); });
}
BENCHMARK(BM_MainWindow)->UseManualTime()->Unit(benchmark::kMillisecond);

// The main window of a designer who is online: the usage log service answers, as it does for
// most starts. BM_MainWindow's services are all unreachable, so its start-up's usage event fails,
// and that failure's handling stays resident (the unwinding tables it reads among it).
void BM_MainWindowOnline(benchmark::State &state)
{
    if (!linkedAsShipped(state))
        return;
    HttpDoubleServer logService;
    if (!logService.listen()) {
        state.SkipWithError("the log service double could not listen");
        return;
    }
    LogSinkDouble usageLog(logService);
    report(
        state, [](const QString &trace) { return standaloneProcess(trace, sibling("../../src/app/pixvane")); },
        logService.baseUrl());
    if (usageLog.events().isEmpty())
        state.SkipWithError("the main window sent no usage event");
}
BENCHMARK(BM_MainWindowOnline)->UseManualTime()->Unit(benchmark::kMillisecond);

// Another build of the main window (PIXVANE_PROBE_OTHER_PROGRAM names its program), measured in
// the same run as this one: a change's before and after, side by side under the same load.
void BM_OtherMainWindow(benchmark::State &state)
{
    const QString program = qEnvironmentVariable("PIXVANE_PROBE_OTHER_PROGRAM");
    if (program.isEmpty()) {
        state.SkipWithError("PIXVANE_PROBE_OTHER_PROGRAM names no program");
        return;
    }
    report(state, [&program](const QString &trace) { return standaloneProcess(trace, program); });
}
BENCHMARK(BM_OtherMainWindow)->UseManualTime()->Unit(benchmark::kMillisecond);

// The tool window as the main window opens it: this process hosts it and serves its start-up
// requests on the event service `services`, whose port and `secret` the host hands the window.
void measureToolWindow(benchmark::State &state, const std::vector<std::shared_ptr<GrpcService>> &services,
                       const QByteArray &secret = {})
{
    if (!linkedAsShipped(state))
        return;
    GrpcServer events;
    if (!events.start(services, QStringLiteral("127.0.0.1"), 0)) {
        state.SkipWithError("the event service could not listen");
        return;
    }
    QProcessEnvironment forToolWindow;
    forToolWindow.insert(QString::fromLatin1(Constants::eventPortVariable), QString::number(events.port()));
    if (!secret.isEmpty())
        forToolWindow.insert(QString::fromLatin1(EventSecret::environmentVariable), QString::fromLatin1(secret));
    report(state, [&forToolWindow](const QString &trace) {
        auto host = std::make_unique<FleetHost>();
        host->setProgram(sibling("../../src/app/pixvane"));
        host->addChildEnvironment(forToolWindow);
        host->listen();
        auto endpoint = FleetEndpoint::create(0);
        endpoint->setTransport(host->localTransport());
        // Like the main window, this process takes the tool window's greeting.
        endpoint->setMethodHandler([](MethodCall, int) -> QCoro::Task<Json> { co_return Json(); });
        WindowFleet::setEndpoint(endpoint);
        // The launch outlives the measurement: it finishes after the window has connected.
        std::optional<QCoro::Task<>> launch;
        std::optional<Sample> sample = measure(
            trace,
            [&] {
                launch.emplace(MultiWindowLauncher::launchMultiWindow(EnumWindow::CROP_IMG, Json{{"img", "/tmp/ori.png"}}));
                return host->processIdOf(60);
            },
            [&] {
                const qint64 pid = host->processIdOf(60);
                host.reset();
                runLoopUntil([pid] { return !QFile::exists(QStringLiteral("/proc/%1").arg(pid)); }, 5000);
            });
        WindowFleet::setEndpoint(nullptr);
        return sample;
    });
}

void BM_ToolWindow(benchmark::State &state)
{
    const QByteArray secret = RunSecret::make();
    measureToolWindow(state, {std::make_shared<PsEventService>(QDateTime::currentMSecsSinceEpoch(), secret, nullptr)}, secret);
}
BENCHMARK(BM_ToolWindow)->UseManualTime()->Unit(benchmark::kMillisecond);

// The main window's event service while the main window is busy: every answer comes `delayMs`
// late. Its window host still answers at once, so the tool window is framed and shown as usual.
class BusyEventService : public GrpcService, public PsEventGrpc::CallbackService {
public:
    explicit BusyEventService(int delayMs)
        : m_delayMs(delayMs)
    {
    }
    grpc::Service *grpcService() override { return this; }
    void abandonCalls() override
    {
        std::lock_guard lock(m_mutex);
        for (grpc::ServerUnaryReactor *reactor : m_pending)
            reactor->Finish(grpc::Status::CANCELLED);
        m_pending.clear();
    }

    grpc::ServerUnaryReactor *OnEvent(grpc::CallbackServerContext *context, const OnEventRequest *,
                                      OnEventResponse *) override
    {
        grpc::ServerUnaryReactor *reactor = context->DefaultReactor();
        {
            std::lock_guard lock(m_mutex);
            m_pending.insert(reactor);
        }
        QMetaObject::invokeMethod(
            &m_context,
            [this, reactor] {
                QTimer::singleShot(m_delayMs, &m_context, [this, reactor] {
                    std::lock_guard lock(m_mutex);
                    if (m_pending.erase(reactor))
                        reactor->Finish(grpc::Status::OK);
                });
            },
            Qt::QueuedConnection);
        return reactor;
    }

private:
    int m_delayMs;
    QObject m_context;
    std::mutex m_mutex;
    std::set<grpc::ServerUnaryReactor *> m_pending;
};

void BM_ToolWindowBusyMainWindow(benchmark::State &state)
{
    measureToolWindow(state, {std::make_shared<BusyEventService>(5000)});
}
BENCHMARK(BM_ToolWindowBusyMainWindow)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
