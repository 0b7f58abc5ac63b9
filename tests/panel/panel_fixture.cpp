#include "panel_fixture.h"

#include "core/app_paths.h"
#include "core/constants.h"
#include "core/error_guard.h"
#include "core/sp.h"
#include "engine/api_task_remover.h"
#include "engine/engine_file_gate.h"
#include "engine/private_engine.h"
#include "engine/server_engine.h"
#include "engine/stable_diffusion_engine.h"
#include "model/history_list_item.h"
#include "model/prompt_manager.h"
#include "net/ai_apis.h"
#include "net/assets_cloud_storage.h"
#include "photoshop/grpc_channel.h"
#include "sim_document.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

QString PanelLists::filterForbidden(const QString &prompt) const
{
    static const QRegularExpression commas(QStringLiteral("[，,]+"));
    QStringList pieces = prompt.split(commas);
    for (QString &piece : pieces)
        if (forbidden.contains(piece))
            piece.clear();
    return pieces.join(QLatin1Char(','));
}

QCoro::Task<> PromptHistoryFile::addHistory(Json item)
{
    auto adding = PromptManager::instance().addHistoryAsync(HistoryListItem::fromJson(item));
    co_await adding;
}

void PanelFixture::SetUp()
{
    NetFixture::SetUp();
    PromptManager::resetForTests();
    usrPath = TestSupport::dataDir() + "/Usr";
    QDir().mkpath(usrPath);
}

void PanelFixture::TearDown()
{
    bloc.reset();
    photoshop.reset();
    PromptManager::resetForTests();
    NetFixture::TearDown();
}

void PanelFixture::startPhotoshop(QRect selection, int port, PsSimulator::Fault fault)
{
    photoshop.reset();
    PsSimulator::Options options;
    options.delayMs = 0;
    options.fault = fault;
    options.pluginMessage = QStringLiteral("插件内部错误: the layer is locked");
    options.scene = SimScene::single({1024, 768}, selection);
    photoshop = std::make_unique<PsSimulator>(options);
    ASSERT_TRUE(photoshop->start(port));
}

AIEngineItemEntity PanelFixture::webServiceEntry(const QString &id, AIEngineKind kind)
{
    const AIEngineItemEntity entry = AIEngineItemEntity::newDefEntity(true, AIEngineKindExtension::name(kind), id);
    StableDiffusionGlobalCfg cfg = StableDiffusionGlobalCfg::defCfg();
    cfg.stableDiffusion.host = server.baseUrl();
    QFile file(usrPath + "/" + *entry.cfgFileName());
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(cfg.toJson().dump()));
    return entry;
}

void PanelFixture::makePanel(AIEngineKind kind)
{
    // The current engine: the web service double, or the cloud or private engine on the task doubles.
    const AIEngineItemEntity entry = webServiceEntry(QStringLiteral("1700000000000"), kind);
    engines = std::make_shared<AIEngineManager>(AIEngineManager::filePathIn(usrPath));
    // The list drops a private entry whenever it picks the current one: a private engine is only
    // reached when the list holds a second one.
    if (kind == AIEngineKind::private_server)
        ASSERT_TRUE(TestSupport::runTask(engines->add(AIEngineItemEntity::newDefEntity(
            true, AIEngineKindExtension::name(kind), QStringLiteral("1699999999999")))));
    ASSERT_TRUE(TestSupport::runTask(engines->add(entry)));

    auto storage = std::make_shared<AssetsCloudStorage>();
    AIFactory::Makers makers;
    makers.stableDiffusion = [](const AIEngineItemEntity &item, const AIEngineContext &context) {
        return std::make_shared<StableDiffusionEngine>(item, context);
    };
    const auto files = std::make_shared<EngineFileGate>(QStringList{AppPaths::applicationSupportDir()});
    makers.server = [this, files](const AIEngineItemEntity &item, const AIEngineContext &context) {
        return std::make_shared<ServerEngine>(item, context, netx, files);
    };
    makers.privateServer = [files](const AIEngineItemEntity &item, const AIEngineContext &context) {
        return std::make_shared<PrivateEngine>(item, context, NetX(), files, [] { return Constants::privateHost; });
    };
    auto factory = std::make_shared<AIFactory>(std::move(makers), AIEngineContext{usrPath, storage, engines});

    const int port = photoshop ? photoshop->port() : 1;
    auto jsx = std::make_shared<JsxClient>(NewGrpcChannel(QStringLiteral("127.0.0.1"), port));
    ps = std::make_shared<PSClient>(std::make_shared<ScriptInfo>(), nullptr, jsx);
    m_holder = std::make_shared<AIPanelManager>(EventBus::instance(), LangLookup{}, [jsx](QString script) -> QCoro::Task<bool> {
        auto sending = jsx->docommand(std::move(script));
        co_return co_await sending;
    });

    // The plug-in link is connected before the test begins: a first connection on a loaded
    // machine can take longer than a probe waits.
    if (photoshop) {
        bool answered = false;
        for (int attempt = 0; attempt < 50 && !answered; ++attempt)
            answered = TestSupport::runTask(m_holder->checkPSIsStarted(), 10000);
        ASSERT_TRUE(answered);
    }

    IndexBloc::Collaborators c;
    c.holder = m_holder;
    c.engines = engines;
    c.factory = factory;
    c.ps = ps;
    c.storage = storage;
    c.remover = std::make_shared<ApiTaskRemover>(AIApis(netx));
    c.photoshop = gate;
    c.dialogs = dialogs;
    c.windows = windows;
    c.lists = lists;
    c.usage = usage;
    c.promptHistory = std::make_shared<PromptHistoryFile>();
    c.lang = [](const QString &key) { return key; };
    c.engineSink = engineSink;
    collaborators = c;
    bloc = std::make_unique<IndexBloc>(std::move(c));
    bloc->add(IndexInitEvent{});
    ASSERT_TRUE(pumpUntil([this] { return bloc->state().connState != AIConnState::connecting; }));
}

bool PanelFixture::pumpUntil(const std::function<bool()> &done, int realTimeoutMs, int stepMs)
{
    QElapsedTimer real;
    real.start();
    // Each virtual step follows a few real milliseconds of event processing: the virtual clock
    // never runs more than about twice as fast as the real one, so a reply of the plug-in or the
    // web service on a loaded machine still comes before a virtual time-out.
    while (!done()) {
        if (real.elapsed() > realTimeoutMs)
            return done();
        QElapsedTimer slice;
        slice.start();
        while (!done() && slice.elapsed() < 5) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
        if (!done()) {
            clock.advance(stepMs);
            for (DoubleClock *following : followingClocks)
                following->advance(stepMs);
        }
    }
    return true;
}

bool PanelFixture::generate()
{
    bloc->add(AICreateEvent{});
    if (!pumpUntil([this] { return holder().genState != EnumAIState::Normal || !dialogs->shown.isEmpty(); }))
        return false;
    return pumpUntil([this] { return holder().genState == EnumAIState::Normal; });
}

bool PanelFixture::ranCall(const QString &call) const
{
    for (const PsSimulator::Run &run : photoshop->runs())
        if (run.call.contains(call) && run.completed)
            return true;
    return false;
}

void PanelFixture::expectPlacedOver(const QRect &selection, const QString &aiImg)
{
    ASSERT_TRUE(pumpUntil([&] { return ranCall(QStringLiteral("RunPushImage")); }));
    ASSERT_TRUE(photoshop->waitIdle(10000));
    const SimPhotoshop snapshot = photoshop->snapshot();
    const auto &doc = snapshot.documents().at(0);
    ASSERT_EQ(doc->layers().size(), 2u);
    const SimLayer &placed = doc->layers().front();
    EXPECT_EQ(placed.shown().contentBounds(), selection);
    const QImage result(aiImg);
    ASSERT_FALSE(result.isNull());
    const QColor expected = result.pixelColor(result.width() / 2, result.height() / 2);
    const std::vector<double> got = placed.shown().colorAt(selection.center());
    EXPECT_NEAR(got[0] * 255, expected.red(), 12);
    EXPECT_NEAR(got[1] * 255, expected.green(), 12);
    EXPECT_NEAR(got[2] * 255, expected.blue(), 12);
}
