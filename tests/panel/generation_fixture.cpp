/*
 * Sets the stage for tests that run a whole generation: a simulated Photoshop, doubles for the
 * cloud backend, the machine and the private group, and the engines, factory and holder wired
 * between them. startPhotoshop() comes first where a test needs the plug-in, since
 * makeGenerationServices() takes the port from it; startTaskServers() signs in and puts the
 * doubles' clocks under the fixture. A test then pumps turns until a condition holds, while
 * moveClock() moves panel and servers by the same time. The tables at the end describe failures
 * and moments to cancel, the latter for cancelAt().
 */
#include "generation_fixture.h"

#include "core/app_paths.h"
#include "core/constants.h"
#include "core/event_bus.h"
#include "engine/api_task_remover.h"
#include "engine/engine_file_gate.h"
#include "engine/generation_run.h"
#include "engine/private_engine.h"
#include "engine/server_engine.h"
#include "engine/stable_diffusion_engine.h"
#include "net/account_manager.h"
#include "net/ai_apis.h"
#include "net/assets_cloud_storage.h"
#include "net/auth_apis.h"
#include "photoshop/grpc_channel.h"
#include "sim_document.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

void GenerationFixture::SetUp()
{
    NetFixture::SetUp();
    usrPath = TestSupport::dataDir() + "/Usr";
    QDir().mkpath(usrPath);
}

void GenerationFixture::TearDown()
{
    photoshop.reset();
    NetFixture::TearDown();
}

void GenerationFixture::startPhotoshop(QRect selection, int port, PsSimulator::Fault fault)
{
    // A simulator from an earlier call goes first, so that a new one can listen on the same port.
    photoshop.reset();
    PsSimulator::Options options;
    options.delayMs = 0;
    options.fault = fault;
    options.pluginMessage = QStringLiteral("插件内部错误: the layer is locked");
    options.scene = SimScene::single({1024, 768}, selection);
    photoshop = std::make_unique<PsSimulator>(options);
    ASSERT_TRUE(photoshop->start(port));
}

// Writes the engine's configuration file with the test server as its host and returns the entry
// that names this file. SetUp() must have made the directory.
AIEngineItemEntity GenerationFixture::webServiceEntry(const QString &id, AIEngineKind kind)
{
    const AIEngineItemEntity entry = AIEngineItemEntity::newDefEntity(true, AIEngineKindExtension::name(kind), id);
    StableDiffusionGlobalCfg cfg = StableDiffusionGlobalCfg::defCfg();
    cfg.stableDiffusion.host = server.baseUrl();
    QFile file(usrPath + "/" + *entry.cfgFileName());
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // The bytes are flushed when `file` goes out of scope at the return, before a caller can use
    // the entry.
    file.write(QByteArray::fromStdString(cfg.toJson().dump()));
    return entry;
}

void GenerationFixture::makeGenerationServices(AIEngineKind kind)
{
    // The current engine: the web service double, or the cloud or private engine on the task doubles.
    const AIEngineItemEntity entry = webServiceEntry(QStringLiteral("1700000000000"), kind);
    engines = std::make_shared<AIEngineManager>(AIEngineManager::filePathIn(usrPath));
    // The list drops a private entry whenever it picks the current one: a private engine is only
    // reached when the list holds a second one.
    if (kind == AIEngineKind::private_server) {
        ASSERT_TRUE(TestSupport::runTask(engines->add(AIEngineItemEntity::newDefEntity(
            true, AIEngineKindExtension::name(kind), QStringLiteral("1699999999999")))));
    }
    ASSERT_TRUE(TestSupport::runTask(engines->add(entry)));

    storage = std::make_shared<AssetsCloudStorage>();
    AIFactory::Makers makers;
    makers.stableDiffusion = [](const AIEngineItemEntity &item, const AIEngineContext &context) {
        return std::make_shared<StableDiffusionEngine>(item, context);
    };
    // One gate is shared by the cloud and the private engines made here, and it is given the
    // application support directory alone.
    const auto files = std::make_shared<EngineFileGate>(QStringList{AppPaths::applicationSupportDir()});
    makers.server = [this, files](const AIEngineItemEntity &item, const AIEngineContext &context) {
        return std::make_shared<ServerEngine>(item, context, netx, files);
    };
    makers.privateServer = [files](const AIEngineItemEntity &item, const AIEngineContext &context) {
        // The host is looked up when the engine asks for it, so startTaskServers() may set it
        // after the makers are built.
        return std::make_shared<PrivateEngine>(item, context, NetX(), files, [] { return Constants::privateHost; });
    };
    factory = std::make_shared<AIFactory>(std::move(makers), AIEngineContext{usrPath, storage, engines});

    // Without a simulator the link is given port 1, and the probe at the end is skipped.
    const int port = photoshop ? photoshop->port() : 1;
    auto jsx = std::make_shared<JsxClient>(NewGrpcChannel(QStringLiteral("127.0.0.1"), port));
    ps = std::make_shared<PSClient>(std::make_shared<ScriptInfo>(), nullptr, jsx);
    // The holder's scripts and those of `ps` go through the same JsxClient, and so over one
    // channel.
    m_holder = std::make_shared<AIPanelManager>(EventBus::instance(), LangLookup{}, [jsx](QString script) -> QCoro::Task<bool> {
        auto sending = jsx->docommand(std::move(script));
        co_return co_await sending;
    });
    remover = std::make_shared<ApiTaskRemover>(AIApis(netx));

    // The plug-in link is connected before the test begins: a first connection on a loaded
    // machine can take longer than a probe waits.
    if (photoshop) {
        bool answered = false;
        // Ends at the first answer; only 50 probes without one fail the set-up.
        for (int attempt = 0; attempt < 50 && !answered; ++attempt)
            answered = TestSupport::runTask(m_holder->checkPSIsStarted(), 10000);
        ASSERT_TRUE(answered);
        // The simulator records a run once it is over, which may follow its answer: the probe is
        // among the runs before the test counts them.
        ASSERT_TRUE(photoshop->waitIdle(10000));
    }
}

// Signs in and starts the doubles that take tasks. Call it once per test: a second call would list
// the backend's clock twice, and moveClock() would then advance it by double the time.
void GenerationFixture::startTaskServers()
{
    const BaseResponse<LoginEntity> login = drive(AuthApis(netx).accountLogin(BackendDouble::demoUser().account,
                                                                              BackendDouble::demoUser().password));
    ASSERT_TRUE(login.isDataOK());
    account->setLoginData(login.data);
    machine = std::make_unique<AiMachineDouble>(server, QStringLiteral("/machine"));
    // The machine must accept the very token that the backend hands out with an assigned machine.
    machine->setAccessToken(backend->machineToken());
    group = std::make_unique<PrivateTaskDouble>(server, QStringLiteral("/group"));
    Constants::privateHost = group->baseUrl();
    for (DoubleClock *following : {&backend->clock(), &machine->clock(), &group->clock()}) {
        // Polls no longer move the doubles' clocks by themselves, so server time changes only when
        // a test moves it.
        following->setStepPerPollMs(0);
        followingClocks.push_back(following);
    }
}

// Runs turns until `done` holds. `realTimeoutMs` is measured on the real clock, while `stepMs`
// goes to each turn. A condition that holds after the starts returns without a turn.
bool GenerationFixture::pumpUntil(const std::function<bool()> &done, int realTimeoutMs, int stepMs)
{
    QElapsedTimer real;
    real.start();
    pumpStarts();
    while (!done()) {
        if (real.elapsed() > realTimeoutMs)
            return done();
        pumpTurn(done, stepMs);
    }
    return true;
}

bool GenerationFixture::workUnderWay() const
{
    // With a limit of 0 the simulator is asked whether it is idle without being waited for; a
    // script still running counts as open work.
    return NetFixture::workUnderWay() || (photoshop && !photoshop->waitIdle(0));
}

// Moves the panel's clock and those of the doubles by the same amount, so timeouts on one side and
// task progress on the other stay in step.
void GenerationFixture::moveClock(qint64 ms)
{
    clock.advance(ms);
    for (DoubleClock *following : followingClocks)
        following->advance(ms);
}

// A run that was started but did not complete does not count. Needs startPhotoshop().
bool GenerationFixture::ranCall(const QString &call) const
{
    for (const PsSimulator::Run &run : photoshop->runs())
        if (run.call.contains(call) && run.completed)
            return true;
    return false;
}

// The cloud marks a removed task as deleted, the private group as cancelled. An unknown id gives
// false, not a failure.
bool GenerationFixture::taskDeleted(AIEngineKind kind, const QString &taskId) const
{
    if (kind == AIEngineKind::server) {
        const BackendDouble::CloudTask *task = backend->task(taskId);
        return task && task->deleted;
    }
    const PrivateTaskDouble::PrivateTask *task = group->task(taskId);
    return task && task->cancelled;
}

QList<RecordedRequest> GenerationFixture::deletes(AIEngineKind kind) const
{
    return kind == AIEngineKind::server ? backend->requests("api/aiTask/taskDel")
                                        : group->requests(PrivateTaskDouble::cancelRoute);
}

// Adds up the polls at all three servers, because a cloud task is polled first at the backend and
// then at its machine. Needs startTaskServers().
qsizetype GenerationFixture::polls() const
{
    return backend->requests("api/aiTask/taskInfo").size() + machine->requests(AiMachineDouble::taskInfoRoute).size()
        + group->requests(PrivateTaskDouble::infoRoute).size();
}

namespace {
// Tasks ahead of a held one, each holding the queue five seconds: longer than any test runs on
// the virtual clock.
constexpr int heldQueueAhead = 2000;
constexpr int heldQueueSecondsPerTask = 5;
}

void GenerationFixture::holdQueue()
{
    backend->setQueue(heldQueueAhead, heldQueueSecondsPerTask);
}

// Moves the backend's clock alone by 2000 * 5 * 1000 = 10000000 ms, enough for the queue to empty.
// The panel's clock stays put, so none of its timeouts run out.
void GenerationFixture::releaseQueue()
{
    backend->clock().advance(qint64(heldQueueAhead) * heldQueueSecondsPerTask * 1000);
}

// The state alone is not enough: a poll must also have reached the backend.
bool GenerationFixture::queuedAndPolled()
{
    return holder().genState == EnumAIState::Sorting && !backend->requests("api/aiTask/taskInfo").isEmpty();
}

// False for a run that does not exist, so a test may ask before one has started or after it is
// gone.
bool GenerationFixture::ticking(const std::shared_ptr<GenerationRun> &run)
{
    return run && (run->taskTimer.isRunning() || run->machineTimer.isRunning());
}

QString GenerationFixture::taskOf(const std::shared_ptr<GenerationRun> &run)
{
    return run ? run->taskId : QString();
}

// Starts a generation, cancels it once at the moment the case describes, and returns true if the
// holder is back to normal within 30 seconds of real time. Needs the services and the task
// servers.
bool GenerationFixture::cancelAt(const TaskCancelCase &c, const std::function<void()> &start,
                                 const std::function<void()> &cancel)
{
    int submits = 0;
    bool cancelled = false;
    const auto cancelWhenDue = [&] {
        if (!cancelled && c.when(*this, submits)) {
            // Set before the call: cancelling may itself send requests, and these come back into
            // this check.
            cancelled = true;
            cancel();
        }
    };
    // Connected before the start so that the first request is seen too. A check on each request
    // catches moments that pass between two turns of the pump.
    const QMetaObject::Connection watch = QObject::connect(&server, &HttpDoubleServer::requestReceived,
                                                           [&](const RecordedRequest &request) {
        // Counts tasks submitted to the cloud or the private group. The hand-over to the machine
        // has a similar path and is left out by its prefix.
        if ((request.path.endsWith("api/aiTask/submit") && !request.path.startsWith("/machine"))
            || request.path.endsWith(PrivateTaskDouble::submitRoute))
            ++submits;
        cancelWhenDue();
    });
    start();
    const bool ended = pumpUntil([&] {
        cancelWhenDue();
        // The holder is also normal before anything begins, so its state counts only once the
        // cancel has been made.
        return cancelled && m_holder->genState == EnumAIState::Normal;
    }, 30000, 50);
    // The handler refers to local variables and must be gone before they are.
    QObject::disconnect(watch);
    return ended;
}

// Each case names an engine, a way to make its task fail, and what is expected of it. The table is
// built once and outlives the fixture that first asks for it, so the setters take the fixture as
// an argument and capture none.
const std::vector<TaskFailureCase> &GenerationFixture::taskFailureCases()
{
    using Outcome = AiMachineDouble::Outcome;
    const UsageRoute own = UsageRoute::own;
    const UsageRoute main = UsageRoute::mainWindow;
    static const std::vector<TaskFailureCase> cases = {
        {"queue fails", AIEngineKind::server,
         [](GenerationFixture &f) { f.backend->setTaskOutcome(BackendDouble::TaskOutcome::fails); },
         "fail aipro msg-%1", "fail msg-%1", main},
        {"machine fails", AIEngineKind::server, [](GenerationFixture &f) { f.machine->setOutcome(Outcome::fails); },
         "fail aipro msg-%1", "fail aipro msg-%1", own},
        {"machine times out", AIEngineKind::server,
         [](GenerationFixture &f) { f.machine->setOutcome(Outcome::timesOut); }, "fail aipro msg-%1",
         "fail aipro msg-%1", own},
        {"machine forgets the task", AIEngineKind::server,
         [](GenerationFixture &f) { f.machine->setOutcome(Outcome::forgetsTask); }, "fail aipro msg-%1",
         "fail aipro msg-%1", own},
        {"hand-over refused", AIEngineKind::server,
         [](GenerationFixture &f) { f.machine->setFault(AiMachineDouble::submitRoute, RouteFault::status500); },
         "fail aipro msg-%1", "fail aipro msg-%1", own},
        {"download missing", AIEngineKind::server,
         [](GenerationFixture &f) { f.machine->setOutcome(Outcome::downloadMissing); }, "fail download msg-%1",
         "fail download msg-%1", own},
        {"download empty", AIEngineKind::server,
         [](GenerationFixture &f) { f.machine->setOutcome(Outcome::downloadEmpty); }, "fail download msg-%1",
         "fail download msg-%1", own},
        {"download stalls", AIEngineKind::server,
         [](GenerationFixture &f) { f.machine->setFault(AiMachineDouble::downloadRoute, RouteFault::stallMidBody); },
         "fail download msg-%1", "fail download msg-%1", own},
        {"private task fails", AIEngineKind::private_server,
         [](GenerationFixture &f) { f.group->setOutcome(PrivateTaskDouble::Outcome::fails); }, "fail aipro msg-%1",
         "fail msg-%1", main},
        {"private output empty", AIEngineKind::private_server,
         [](GenerationFixture &f) { f.group->setOutcome(PrivateTaskDouble::Outcome::emptyOutput); },
         "fail output msg-%1", "", main},
    };
    return cases;
}

// Puts back the outcomes and machine faults that the failure cases set, so that several can run on
// the same doubles. A new case that breaks something else needs its undoing here.
void GenerationFixture::resetTaskFaults()
{
    backend->setTaskOutcome(BackendDouble::TaskOutcome::machineAssigned);
    machine->setOutcome(AiMachineDouble::Outcome::finishes);
    machine->setFault({}, RouteFault::none);
    group->setOutcome(PrivateTaskDouble::Outcome::finishes);
}

// cancelAt() asks these conditions at each request and each turn until one holds, so they must
// only look and change nothing.
const std::vector<TaskCancelCase> &GenerationFixture::taskCancelCases()
{
    static const std::vector<TaskCancelCase> cases = {
        {"cloud uploading", AIEngineKind::server, [](GenerationFixture &, int submits) { return submits > 0; }},
        {"cloud queued", AIEngineKind::server,
         [](GenerationFixture &f, int) { return f.queuedAndPolled(); }},
        {"on the machine", AIEngineKind::server,
         [](GenerationFixture &f, int) { return !f.machine->requests(AiMachineDouble::taskInfoRoute).isEmpty(); }},
        {"private uploading", AIEngineKind::private_server, [](GenerationFixture &, int submits) { return submits > 0; }},
        {"private running", AIEngineKind::private_server,
         [](GenerationFixture &f, int) {
             // Waits for the first progress as well, so the cancel meets a task that is already
             // being worked on.
             return f.holder().genState == EnumAIState::Generating && f.holder().genProgress > 0;
         }},
    };
    return cases;
}
