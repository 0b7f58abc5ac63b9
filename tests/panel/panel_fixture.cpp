#include "panel_fixture.h"

#include "core/constants.h"
#include "core/error_guard.h"
#include "core/sp.h"
#include "engine/stable_diffusion_engine.h"
#include "model/history_list_item.h"
#include "model/prompt_manager.h"
#include "net/assets_cloud_storage.h"
#include "photoshop/grpc_channel.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>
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
    clock.install();
    SP::init();
    Constants::resetForTests();
    PromptManager::resetForTests();
    ASSERT_TRUE(server.listen());
    usrPath = TestSupport::dataDir() + "/Usr";
    QDir().mkpath(usrPath);
}

void PanelFixture::TearDown()
{
    bloc.reset();
    photoshop.reset();
    PromptManager::resetForTests();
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

AIEngineItemEntity PanelFixture::webServiceEntry(const QString &id)
{
    const AIEngineItemEntity entry = AIEngineItemEntity::newDefEntity(true, QStringLiteral("stable_diffusion"), id);
    StableDiffusionGlobalCfg cfg = StableDiffusionGlobalCfg::defCfg();
    cfg.stableDiffusion.host = server.baseUrl();
    QFile file(usrPath + "/" + *entry.cfgFileName());
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(cfg.toJson().dump()));
    return entry;
}

void PanelFixture::makePanel()
{
    // The current engine: the web service double.
    const AIEngineItemEntity entry = webServiceEntry(QStringLiteral("1700000000000"));
    engines = std::make_shared<AIEngineManager>(AIEngineManager::filePathIn(usrPath));
    ASSERT_TRUE(TestSupport::runTask(engines->add(entry)));

    auto storage = std::make_shared<AssetsCloudStorage>();
    AIFactory::Makers makers;
    makers.stableDiffusion = [](const AIEngineItemEntity &item, const AIEngineContext &context) {
        return std::make_shared<StableDiffusionEngine>(item, context);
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
    c.remover = remover;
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

bool PanelFixture::pumpUntil(const std::function<bool()> &done, int realTimeoutMs)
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
        if (!done())
            clock.advance(10);
    }
    return true;
}

bool PanelFixture::generate()
{
    bloc->add(AICreateEvent{});
    if (!pumpUntil([this] { return holder().genState != EnumAIState::Normal || !dialogs->shown.isEmpty(); }, 5000))
        return false;
    return pumpUntil([this] { return holder().genState == EnumAIState::Normal; });
}
