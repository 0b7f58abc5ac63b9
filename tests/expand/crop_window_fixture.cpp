/*
 * Builds the crop and expand window's logic on test doubles and drives it from a test. SetUp
 * starts an event server on loopback and joins a client channel to it. makeWindow or makeWindowOn
 * then exports a selection from the simulator, and openWindow passes the resulting params and
 * geometry to a new CropImageBloc. The bloc and the fixture share m_holder, which is how generate
 * and ended follow a run. widenFrame and generate dereference bloc, so a window has to be opened
 * first.
 */
#include "crop_window_fixture.h"

#include "core/i18n.h"
#include "core/run_secret.h"
#include "expand/edit_data.h"
#include "expand/extend_image_manager.h"
#include "model/export_folder.h"
#include "photoshop/grpc_channel.h"
#include "photoshop/ps_cmd_entity.h"
#include "photoshop/ps_event.h"
#include "photoshop/ps_event_service.h"
#include "platform/screen_adapter2.h"
#include "support/test_support.h"
#include "ui/loading/loading_manager.h"
#include "ui/toast_view.h"
#include "ui/uix.h"

#include <QDir>
#include <QImage>

ImageListItem storedExpandResult(const QString &pid, bool picture, bool geometry)
{
    ImageListItem item;
    item.pid = pid;
    item.params.pid = pid;
    item.params.type = AIOperateKey::expand_pic;
    item.params.outputFolder = ExportFolder::getOutputFolder(pid);
    item.params.config_file_name = ExportFolder::configFile;
    item.params.ai_file_name = ExportFolder::aiFile;
    // QImage::save creates no directories, so the folder has to exist before the files are
    // written.
    QDir().mkpath(item.params.outputFolder);
    if (picture) {
        QImage made(8, 6, QImage::Format_RGB32);
        made.fill(Qt::darkCyan);
        made.save(item.aiImg());
    }
    if (geometry)
        ExportFolder::saveConfig(item.configPath(), PSConfig());
    return item;
}

QCoro::Task<std::optional<bool>> RecordingCropPorts::askChineseText()
{
    ++chineseQuestions;
    co_return chineseAnswer;
}

QCoro::Task<std::optional<QString>> RecordingCropPorts::pickSaveTarget(QString suggestedName)
{
    suggestedNames.append(suggestedName);
    co_return saveTarget;
}

void CropWindowFixture::SetUp()
{
    GenerationFixture::SetUp();
    ScreenAdapter2::resetForTests();
    const QByteArray secret = RunSecret::make();
    service = std::make_shared<PsEventService>(0, secret, main.providers());
    // Port 0 lets the system choose a free port, so the channel below can be built only once the
    // server has started. Both ends need the same secret.
    ASSERT_TRUE(eventServer.start({service}, QStringLiteral("127.0.0.1"), 0));
    channel = std::make_shared<GrpcWindowChannel>(
        std::make_shared<PsEvent>(NewGrpcChannel(QStringLiteral("127.0.0.1"), eventServer.port()), secret));
    main.generation->generating = false;
    screen = std::make_unique<QWidget>();
    screen->resize(1200, 800);
    // Toasts count as shown only in a window that shows.
    screen->show();
    uix = std::make_shared<UIX>([this] { return screen.get(); }, nullptr);
    loading = std::make_shared<LoadingManager>(uix);
    store = std::make_shared<ExtendImageManager>([this] { return ExtendImageManager::filePathIn(usrPath); },
                                                 [this](const QString &event, const QString &value) {
                                                     channel->sendAliLog(event, value);
                                                 });
}

void CropWindowFixture::TearDown()
{
    // Users go before what they use: the bloc holds callbacks into this fixture, loading holds
    // uix, and uix gets the screen as a raw pointer.
    bloc.reset();
    loading.reset();
    uix.reset();
    screen.reset();
    eventServer.shutdown();
    GenerationFixture::TearDown();
}

std::pair<Params, PSConfig> CropWindowFixture::exportSelection()
{
    AIParamsEntity entity;
    entity.operateKey = AIOperateKey::expand_pic;
    entity.pid = ExportFolder::newGenerationId(QString());
    const Params params = Params::forGeneration(entity, ExportFolder::getOutputFolder(entity.pid));
    PSCmdEntity cmd;
    cmd.cmd = EnumPSCmd::getImage;
    cmd.params = params;
    const PSClient::Outcome outcome = TestSupport::runTask(ps->doCommand(cmd), 30000);
    // ASSERT macros need a void function, so a failed export only marks the test failed and the
    // caller goes on with a default PSConfig.
    EXPECT_TRUE(outcome.response && outcome.response->code == 1);
    const ExportFolder::ConfigRead read = ExportFolder::getPSConfig(params.outputFolder + params.config_file_name);
    EXPECT_TRUE(read.config);
    return {params, read.config.value_or(PSConfig())};
}

CropImageBloc::Collaborators CropWindowFixture::collaborators()
{
    CropImageBloc::Collaborators c;
    c.cycle.holder = m_holder;
    c.cycle.engines = engines;
    c.cycle.factory = factory;
    c.cycle.remover = remover;
    c.cycle.channel = channel;
    c.cycle.dialogs = dialogs;
    c.cycle.lang = [](const QString &key) { return key; };
    // Tested when the window opens, as is screenPorts below, so setting either later has no effect
    // on that window. guide and grips are read at each call and can change while it is open.
    if (texts) {
        c.cycle.texts = texts;
        c.cycle.lang = texts->lookup();
    }
    c.store = store;
    c.ps = ps;
    c.link = link;
    c.uix = uix;
    c.loading = loading;
    c.ports = screenPorts ? screenPorts : std::shared_ptr<ICropWindowPorts>(ports);
    c.userGuide = [this] { return guide; };
    c.setUserGuide = [this](int step) { guide = step; };
    c.dragResizeEnabled = [this]() -> QCoro::Task<bool> { co_return grips; };
    return c;
}

void CropWindowFixture::openWindow(const Params &params, const PSConfig &config)
{
    RouteSettings route;
    route.name = QStringLiteral("CROP_IMG");
    route.arguments = Json{{"params", params.toJson()}, {"psConfig", config.toJson()}};
    // make_unique runs before the assignment frees the old object, so without this reset two blocs
    // would briefly share the holder and store.
    bloc.reset();
    bloc = std::make_unique<CropImageBloc>(route, window, collaborators());
    bloc->add(CropImageInitEvent{});
    ASSERT_TRUE(pumpUntil([this] { return bloc->state().connState == AIConnState::connected; }));
    // Drops notices from the start-up, so a test sees only those it causes itself.
    dialogs->shown.clear();
}

void CropWindowFixture::makeWindow()
{
    startPhotoshop(selection, photoshop ? photoshop->port() : 0);
    // A fatal assertion leaves only the function it is in; the macro makes this one return too.
    ASSERT_NO_FATAL_FAILURE(makeGenerationServices());
    const auto [params, config] = exportSelection();
    ASSERT_NO_FATAL_FAILURE(openWindow(params, config));
}

void CropWindowFixture::makeWindowOn(const SimScene::Document &document)
{
    photoshop.reset();
    PsSimulator::Options options;
    options.delayMs = 0;
    options.scene.documents = {document};
    photoshop = std::make_unique<PsSimulator>(options);
    ASSERT_TRUE(photoshop->start(0));
    ASSERT_NO_FATAL_FAILURE(makeGenerationServices());
    const auto [params, config] = exportSelection();
    ASSERT_NO_FATAL_FAILURE(openWindow(params, config));
}

void CropWindowFixture::widenFrame(double units)
{
    EditData &data = *state().editData;
    // With margins of 32.8 units, as at display scale 1, this leaves 900 by 600 for the frame:
    // 965.6 - 2 x 32.8 = 900.
    if (!data.hasFrame())
        data.initSize(QSizeF(965.6, 665.6));
    const QRectF frame = *data.cropRect;
    data.onCropDragStart(AnchorType::right, frame.center());
    // The anchor has to match the one the drag started with, or the step is ignored. The end call
    // re-centres the frame.
    data.moveUpdate(AnchorType::right, QPointF(units, 0));
    data.onCropDragEnd();
}

bool CropWindowFixture::ended() const
{
    return m_holder->genState == EnumAIState::PushImage || m_holder->genState == EnumAIState::Normal;
}

bool CropWindowFixture::generate(bool isAgain)
{
    bloc->onDoTaskAgain(isAgain);
    // ended() is already true before a run, so the wait for the end would return at once without
    // first seeing the run begin.
    if (!pumpUntil([this] { return !ended(); }, 10000))
        return false;
    return pumpUntil([this] { return ended(); }, 60000, 50);
}

QString CropWindowFixture::historyFile() const
{
    return ExtendImageManager::filePathIn(usrPath);
}

QStringList CropWindowFixture::mainWindowUsage() const
{
    QStringList sent;
    for (const auto &[event, value] : main.usageLog->sent)
        sent.append(event + ":" + value);
    return sent;
}

QString CropWindowFixture::shownToast() const
{
    // No toast and a toast with empty text both give an empty string.
    const ToastView *shown = uix->shownToast();
    return shown ? shown->message() : QString();
}
