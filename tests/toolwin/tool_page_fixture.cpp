/*
 * Runs a tool page's generation cycle against doubles in the same process. SetUp starts the
 * servers, the event channel and the usage log and draws the style picture; makePage then exports
 * a selection, gathers the collaborators and waits for the connection test; generate drives one
 * run to its end. The page's hooks write their names into `calls` as they are entered, and some
 * can be held by a coroutine or made to throw, so a test can stop a run at a chosen point. Usage
 * is read back from both ends: what the main window received and what the log sink got.
 */
#include "tool_page_fixture.h"

#include "core/error_guard.h"
#include "core/i18n.h"
#include "core/run_secret.h"
#include "core/timer_service.h"
#include "engine/ai_utils.h"
#include "model/export_folder.h"
#include "net/ali_log.h"
#include "photoshop/grpc_channel.h"
#include "photoshop/ps_cmd_entity.h"
#include "photoshop/ps_event.h"
#include "photoshop/ps_event_service.h"
#include "photoshop/i_usage_log_sink.h"
#include "support/test_support.h"

#include <QImage>

#include <stdexcept>

namespace {

// The window's own usage log, as the start-up adapts it.
struct OwnLog : IUsageLogSink {
    explicit OwnLog(std::shared_ptr<AliLog> log)
        : log(std::move(log))
    {
    }
    void send(const QString &event, const QString &value) override { log->Send(event, value); }
    std::shared_ptr<AliLog> log;
};

struct RefreshTestToolPage {};

} // namespace

QCoro::Task<bool> ToolDialogs::askCancelGeneration()
{
    ++asked;
    if (hold) {
        // The callable is copied into the coroutine frame, so a test may clear or replace `hold`
        // while the question is open without destroying the lambda whose coroutine is still
        // running.
        const auto holding = hold;
        co_await holding();
    }
    // Read only after the hold has ended, so a test can still choose the answer while the question
    // is open.
    co_return answer;
}

TestToolPage::TestToolPage(Collaborators collaborators, Params params, PSConfig config, QString stylePicture,
                           std::shared_ptr<IWindowHandle> window)
    : BaseAIBloc(std::make_unique<TestToolState>(), std::move(collaborators))
    , m_style(std::move(stylePicture))
{
    current().params = std::move(params);
    current().psConfig = std::move(config);
    current().windowController = std::move(window);
    current().viewStat = ViewStat::INITED;
    // The handler changes no field; it only emits a fresh clone of the state, which is what
    // refresh() asks for.
    on<RefreshTestToolPage>([this](const RefreshTestToolPage &) { emitClone(); });
}

void TestToolPage::refresh()
{
    add(RefreshTestToolPage{});
}

QCoro::Task<bool> TestToolPage::checkEnv()
{
    calls.append(QStringLiteral("checkEnv"));
    co_return envReady;
}

QCoro::Task<> TestToolPage::preparedGenerate(bool isAgain)
{
    // Recorded before the hold, so a test that sees the name in `calls` knows the hook has been
    // entered.
    calls.append(isAgain ? QStringLiteral("prepare again") : QStringLiteral("prepare"));
    if (holdPrepare) {
        const auto holding = holdPrepare;
        co_await holding();
    }
    // Checked after the hold, so a failure text set while the hook is held still makes it throw.
    if (!prepareFailure.isEmpty())
        throw std::runtime_error(prepareFailure.toStdString());
}

QCoro::Task<> TestToolPage::initGenerateConfig(Json &map)
{
    calls.append(QStringLiteral("initConfig"));
    if (holdInitConfig) {
        const auto holding = holdInitConfig;
        co_await holding();
    }
    // As the art fusion window does: the exported picture on a canvas of the engine's size.
    const PSConfig config = *state().psConfig;
    // An entry missing from size_ai reads as 0, and it is then up to the size lookup below to
    // return nothing, which ends the hook with an exception.
    const QSizeF source(config.size_ai.value(0), config.size_ai.value(1));
    const std::optional<QSizeF> aiSize = AIUtils::adapterAISizeOther(source);
    if (!aiSize)
        throw std::runtime_error("no size for the engine");
    const Params params = state().params;
    // Folder and name are joined without a separator, so one of the two has to carry it.
    const QString widened = params.outputFolder + params.extend_ori_file_name;
    // A named task: GCC 12 destroys a temporary of the awaited expression twice.
    auto widening = AIUtils::expendImageFromFile(QString::fromStdString(map["img"].get<std::string>()), source, *aiSize,
                                                 widened);
    const bool made = co_await widening;
    if (!made)
        throw std::runtime_error("the picture could not be widened");
    // Taken from the state again instead of from `config`, which was copied before the await: what
    // changed in the state while the picture was being widened is kept.
    PSConfig widenedConfig = *state().psConfig;
    widenedConfig.size_expend = {aiSize->width(), aiSize->height()};
    // The same config goes into the state and into the folder's config file, so a later read of
    // either finds the widened size.
    current().psConfig = widenedConfig;
    ExportFolder::saveConfig(params.outputFolder + params.config_file_name, widenedConfig);
    // Path, width and height change together: the request now names the widened picture, so the
    // size beside it must be the engine's and no longer the export's.
    map["img"] = widened.toStdString();
    map["w"] = qRound(aiSize->width());
    map["h"] = qRound(aiSize->height());
    map["prompt"] = "ink wash";
    map["module"] = "canny";
    map["weight"] = 0.8;
    map["threshold_b"] = 55;
    map["img1"] = m_style.toStdString();
}

void TestToolPage::onGenerateSuc()
{
    // Values are stored, not references, so an entry keeps what the hook saw even when the next
    // run changes the state or the folder.
    successes.append({holder().genState, state().params.outputFolder});
}

void ToolPageFixture::SetUp()
{
    GenerationFixture::SetUp();
    // An ASSERT inside a called function leaves only that function; this wrapper makes its failure
    // end SetUp as well.
    ASSERT_NO_FATAL_FAILURE(startTaskServers());
    const QByteArray secret = RunSecret::make();
    service = std::make_shared<PsEventService>(0, secret, main.providers());
    // Port 0 lets the system pick a free port, so the channel below can only be built once the
    // server runs and port() is known. Both ends get the same secret.
    ASSERT_TRUE(eventServer.start({service}, QStringLiteral("127.0.0.1"), 0));
    channel = std::make_shared<GrpcWindowChannel>(
        std::make_shared<PsEvent>(NewGrpcChannel(QStringLiteral("127.0.0.1"), eventServer.port()), secret));
    ownLog = std::make_shared<AliLog>(account);
    stylePicture = usrPath + "/style.png";
    QImage style(64, 64, QImage::Format_RGB32);
    style.fill(QColor(180, 40, 40));
    ASSERT_TRUE(style.save(stylePicture));
}

void ToolPageFixture::TearDown()
{
    // The page goes first, while the channel, the server and the services it was given still
    // exist.
    page.reset();
    eventServer.shutdown();
    GenerationFixture::TearDown();
}

std::pair<Params, PSConfig> ToolPageFixture::exportSelection()
{
    AIParamsEntity entity;
    entity.operateKey = AIOperateKey::art_fusion;
    entity.pid = ExportFolder::newGenerationId(QString());
    const Params params = Params::forGeneration(entity, ExportFolder::getOutputFolder(entity.pid));
    // The config is exported before the image, both into the one folder held by `params`. The
    // checks are EXPECT because an ASSERT needs a function that returns void; after a failed
    // export the caller gets a default PSConfig.
    for (const EnumPSCmd command : {EnumPSCmd::getConfig, EnumPSCmd::getImage}) {
        PSCmdEntity cmd;
        cmd.cmd = command;
        cmd.params = params;
        const PSClient::Outcome outcome = TestSupport::runTask(ps->doCommand(cmd), 30000);
        EXPECT_TRUE(outcome.response && outcome.response->code == 1) << int(command);
    }
    const ExportFolder::ConfigRead read = ExportFolder::getPSConfig(params.outputFolder + params.config_file_name);
    EXPECT_TRUE(read.config);
    return {params, read.config.value_or(PSConfig())};
}

void ToolPageFixture::makePage(AIEngineKind kind)
{
    // If a simulator is already there its port is passed on, so a second page in the same test
    // finds it at the same place; otherwise 0 is passed.
    startPhotoshop(selection, photoshop ? photoshop->port() : 0);
    ASSERT_NO_FATAL_FAILURE(makeGenerationServices(kind));
    const auto [params, config] = exportSelection();
    BaseAIBloc::Collaborators c;
    c.holder = m_holder;
    c.engines = engines;
    c.factory = factory;
    c.remover = remover;
    c.channel = channel;
    c.ownLog = std::make_shared<OwnLog>(ownLog);
    c.dialogs = dialogs;
    c.lang = [](const QString &key) { return key; };
    if (pageTexts) {
        c.texts = pageTexts;
        c.lang = pageTexts->lookup();
    }
    c.windowId = 40;
    c.operation = AIOperateKey::art_fusion;
    c.closeWaitMs = closeWaitMs;
    // Kept before `c` is moved into the page, so a test can build or compare with the same set
    // later.
    collaborators = c;
    // Without this the new page would be constructed while the old one is still alive, and both
    // would work on the same holder and channel.
    page.reset();
    page = std::make_unique<TestToolPage>(std::move(c), params, config, stylePicture, window);
    ErrorGuard::spawn("tool page start", [page = page.get()]() { return page->checkConnectionOnFocus(); });
    ASSERT_TRUE(pumpUntil([this] { return page->state().connState != AIConnState::connecting; }));
    ASSERT_EQ(page->state().connState, AIConnState::connected);
    // Notices shown during the connection test are dropped, so a test finds only those of its own
    // actions.
    dialogs->shown.clear();
}

bool ToolPageFixture::ended() const
{
    return m_holder->genState == EnumAIState::PushImage || m_holder->genState == EnumAIState::Normal;
}

bool ToolPageFixture::generate(bool isAgain)
{
    // Two waits are needed because a previous run leaves the state at PushImage or Normal, where
    // ended() is already true: the first waits for the run to leave it, the second for its return.
    // True means that the run ended, not that it succeeded.
    page->onDoTaskAgain(isAgain);
    if (!pumpUntil([this] { return !ended(); }, 10000))
        return false;
    return pumpUntil([this] { return ended(); }, 60000, 50);
}

QStringList ToolPageFixture::mainWindowUsage() const
{
    QStringList sent;
    for (const auto &[event, value] : main.usageLog->sent)
        sent.append(event + ":" + value);
    return sent;
}

QStringList ToolPageFixture::ownUsage() const
{
    QStringList sent;
    // The pairs are searched by key, so their order does not matter: e=open and ev=1 give
    // "open:1". A missing key leaves its side of the colon empty.
    for (const RecordedRequest::Pairs &pairs : logSink->events()) {
        QString event;
        QString value;
        for (const auto &[key, text] : pairs) {
            if (key == QLatin1String("e"))
                event = text;
            else if (key == QLatin1String("ev"))
                value = text;
        }
        sent.append(event + ":" + value);
    }
    return sent;
}
