/*
 * Builds the world the style browser tests run in: a real store, engine list, engine factory and
 * file gate on a temporary user folder, joined to service doubles. `SetUp` creates the shared
 * parts, and `makeBloc` hands them to a browser and waits for its start. Tests then act on the
 * bloc and read the results from the ports, the store or the doubles. The ports double records
 * requests and can hold a sheet or a pick open until a test lets it go on.
 */
#include "fusion_fixture.h"

#include "core/app_paths.h"
#include "core/event_bus.h"
#include "engine/ai_engine_manager.h"
#include "engine/ai_factory.h"
#include "engine/ai_panel_manager.h"
#include "engine/engine_file_gate.h"
#include "engine/stable_diffusion_engine.h"
#include "fusion/art_style_manager.h"
#include "model/typed_json.h"
#include "net/assets_cloud_storage.h"
#include "net/index_apis.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <qcoro/qcorosignal.h>

QCoro::Task<> RecordingBrowserPorts::openStyleSheet(MoreStyleBloc &)
{
    ++sheetsOpened;
    // Stays suspended until `closeStyleSheet` emits the signal, so the caller sees the sheet as
    // open for that long.
    co_await qCoro(this, &RecordingBrowserPorts::sheetClosed);
}

void RecordingBrowserPorts::closeStyleSheet()
{
    // Counted before the signal, so code resumed by it reads the new number.
    ++sheetsClosed;
    emit sheetClosed();
}

QCoro::Task<std::optional<QString>> RecordingBrowserPorts::pickPicture()
{
    ++picks;
    if (holdPick)
        co_await qCoro(this, &RecordingBrowserPorts::pickAnswered);
    // Read after the wait, so a test may still set the answer while the pick is held.
    co_return picked;
}

void FusionFixture::SetUp()
{
    // Must come first: the server and the doubles used below belong to the base fixture.
    NetFixture::SetUp();
    usrPath = TestSupport::dataDir() + "/Usr";
    QDir().mkpath(usrPath);
    sd = std::make_unique<SdWebuiDouble>(server);
    styles = makeStore();
    holder = std::make_shared<AIPanelManager>(EventBus::instance(), LangLookup{}, AIPanelManager::JsxSender{});
    // The gate starts with one permitted folder; a picture elsewhere is refused until a pick lets
    // it through.
    files = std::make_shared<EngineFileGate>(QStringList{AppPaths::applicationSupportDir()});
    engines = std::make_shared<AIEngineManager>(AIEngineManager::filePathIn(usrPath));
    AIFactory::Makers makers;
    makers.stableDiffusion = [](const AIEngineItemEntity &entry, const AIEngineContext &context) {
        return std::make_shared<StableDiffusionEngine>(entry, context);
    };
    factory = std::make_shared<AIFactory>(std::move(makers),
                                          AIEngineContext{usrPath, std::make_shared<AssetsCloudStorage>(), engines});
}

void FusionFixture::TearDown()
{
    // The browser goes while the network doubles it talks to still exist.
    bloc.reset();
    NetFixture::TearDown();
}

std::shared_ptr<ArtStyleManager> FusionFixture::makeStore()
{
    ArtStyleManager::Collaborators with;
    with.historyPath = [this] { return ArtStyleManager::filePathIn(usrPath); };
    with.fetchStyles = [api = IndexApis(netx)](qint64 id) -> QCoro::Task<BaseResponse<MixStyle>> {
        auto asking = api.getMixStyleList(id);
        co_return co_await asking;
    };
    with.cdnBase = [this] { return cdn->url({}); };
    // Kept apart from the usage list of the ports, so a test can tell what the store logged from
    // what the browser logged.
    with.usageLog = [this](const QString &event, const QString &value) { storeUsage.append(event + ":" + value); };
    return std::make_shared<ArtStyleManager>(std::move(with));
}

void FusionFixture::addEngine()
{
    const AIEngineItemEntity entry =
        AIEngineItemEntity::newDefEntity(true, QStringLiteral("stable_diffusion"), QStringLiteral("1700000000000"));
    StableDiffusionGlobalCfg cfg = StableDiffusionGlobalCfg::defCfg();
    cfg.stableDiffusion.host = server.baseUrl();
    QFile file(usrPath + "/" + *entry.cfgFileName());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(cfg.toJson().dump()));
    // The configuration must be on disk before the entry joins the list, so that nothing finds an
    // entry without its file.
    file.close();
    ASSERT_TRUE(TestSupport::runTask(engines->add(entry)));
}

QList<MixType> FusionFixture::loginCategories() const
{
    return TypedJson::records<MixType>(backend->styleCatalogue().mixTypes());
}

void FusionFixture::makeBloc(bool withEngine, std::shared_ptr<IStyleBrowserPorts> with, std::shared_ptr<PSClient> ps,
                             bool waitForStart)
{
    if (withEngine)
        addEngine();
    MoreStyleBloc::Collaborators c;
    c.styles = styles;
    c.categories = [this]() -> QCoro::Task<QList<MixType>> {
        ++categoryQuestions;
        co_return loginCategories();
    };
    c.engines = engines;
    c.factory = factory;
    c.holder = holder;
    c.files = files;
    c.ports = with ? with : ports;
    c.ps = std::move(ps);
    // Destroys the old browser first. Assignment alone would build the new one while the old one
    // still lived, and both would listen to the global events.
    bloc.reset();
    bloc = std::make_unique<MoreStyleBloc>(std::move(c));
    bloc->add(MoreStyleInitEvent{});
    if (!waitForStart)
        return;
    // Without an engine the view never reaches INITED, so the arrival of the style list marks the
    // end of the start instead.
    if (withEngine)
        ASSERT_TRUE(pumpUntil([this] { return bloc->state().viewStat == ViewStat::INITED; }));
    else
        ASSERT_TRUE(pumpUntil([this] { return !bloc->state().styleList.isEmpty(); }));
}

bool FusionFixture::pumpUntil(const std::function<bool()> &done, int stepMs)
{
    driveUntil(done, stepMs);
    // Asked once more after the drive, so the result is false if the drive ended without the
    // condition.
    return done();
}

#include "moc_fusion_fixture.cpp"
