/*
 * Builds the surroundings an engine window test runs in and takes them down again. SetUp starts
 * the virtual clock and the web service double, begins with empty preferences, and then makes the
 * texts, the window and the services that hang on both. The collaborator functions hand these same
 * shared objects to the page under test, so a test and its page look at one engine list file, one
 * toast layer and one link. What the page sends out gathers in the recording link and the two
 * event lists.
 */
#include "engine_window_fixture.h"

#include "core/app_paths.h"
#include "core/i18n.h"
#include "core/json.h"
#include "core/json_file.h"
#include "core/sp.h"
#include "engine/ai_engine_manager.h"
#include "engine/ai_factory.h"
#include "engine/stable_diffusion_engine.h"
#include "net/assets_cloud_storage.h"
#include "support/test_support.h"
#include "ui/controls/valid_hit.h"
#include "ui/dialogs/tip_dialog_widgets.h"
#include "ui/loading/loading_manager.h"
#include "ui/toast_view.h"
#include "ui/uix.h"

#include <QDir>
#include <QFile>
#include <QTest>

// Reads the flag at the moment of the call, so a test can flip `generating` between two taps on
// the same open page.
QCoro::Task<bool> RecordingEngineLink::checkAIIsGenerating()
{
    co_return generating;
}

void RecordingEngineLink::sendAliLog(const QString &event, const QString &value)
{
    usageEvents.emplace_back(event, value);
}

void RecordingEngineLink::callWindow(int windowId, const QString &method, const Json &args)
{
    calls.push_back({windowId, method, args});
}

void EngineWindowTest::SetUp()
{
    clock.install();
    ValidHit::resetForTests();
    // A fatal failure here leaves SetUp at once, and googletest then skips the test's body.
    ASSERT_TRUE(server.listen());
    usrPath = TestSupport::dataDir() + "/Usr";
    QDir().mkpath(usrPath);
    // The store is closed before its file is removed and opened again afterwards, so no value kept
    // by an earlier test, such as a language, reaches this one.
    SP::closeForTests();
    QFile::remove(AppPaths::preferencesFile());
    SP::init();
    texts = std::make_shared<I18N>(std::make_shared<SP>());
    texts->initCurrentLang();
    TestSupport::runTask(texts->LoadLangCfg());
    window = std::make_unique<QWidget>();
    window->resize(900, 700);
    window->show();
    uix = std::make_shared<UIX>([this] { return window.get(); }, texts);
    loading = std::make_shared<LoadingManager>(uix);
    dialogs = std::make_shared<TipDialogWidgets>(uix, DialogTexts::fromI18N(texts), nullptr);
    engines = std::make_shared<AIEngineManager>(AIEngineManager::filePathIn(usrPath));
    // Only the Stable Diffusion maker is filled in. The trial entry, whose engine is "server", has
    // none, and a switch to it therefore ends in a failed connection test.
    AIFactory::Makers makers;
    makers.stableDiffusion = [](const AIEngineItemEntity &entry, const AIEngineContext &context) {
        return std::make_shared<StableDiffusionEngine>(entry, context);
    };
    factory = std::make_shared<AIFactory>(
        std::move(makers), AIEngineContext{usrPath, std::make_shared<AssetsCloudStorage>(), engines});
    m_refreshes = registerGlobalEvent<RefreshEngineListEvent>([this](const RefreshEngineListEvent &e) { refreshes.push_back(e); });
    m_connected = registerGlobalEvent<AIConnectStateEvent>([this](const AIConnectStateEvent &e) { connected.push_back(e); });
}

void EngineWindowTest::TearDown()
{
    // A derived fixture drops its page before calling this, because the page is built on this
    // window and shares these services. Then users go before what they use: dialogs and loading
    // hold `uix`, and `uix` asks for the window through a lambda.
    clock.endLeftWaits();
    m_refreshes.cancel();
    m_connected.cancel();
    dialogs.reset();
    loading.reset();
    uix.reset();
    window.reset();
    TestSupport::settle();
    SP::closeForTests();
    ValidHit::resetForTests();
}

void EngineWindowTest::writeList(const QList<AIEngineItemEntity> &entries)
{
    // Starting from an explicit array makes an empty list come out as {"list":[]}; a default Json
    // would be written as null.
    Json list = Json::array();
    for (const AIEngineItemEntity &entry : entries)
        list.push_back(entry.toJson());
    QFile file(AIEngineManager::filePathIn(usrPath));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(Json{{"list", list}}.dump()));
}

Json EngineWindowTest::storedList() const
{
    QFile file(AIEngineManager::filePathIn(usrPath));
    // Gives null for a file that cannot be opened and, as parsing is told not to throw, a
    // discarded value for broken text. A caller that may meet either checks is_object() first.
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    return Json::parse(file.readAll().toStdString(), nullptr, false);
}

QString EngineWindowTest::engineFile(const QString &id) const
{
    return usrPath + "/stable_diffusion_" + id + ".json";
}

AIEngineItemEntity EngineWindowTest::sdEntry(const QString &id, const QString &host, bool current,
                                             std::optional<QString> nickname)
{
    AIEngineItemEntity entry = AIEngineItemEntity::newDefEntity(current, QStringLiteral("stable_diffusion"), id);
    entry.stableDiffusionCfg = StableDiffusionConnCfg::defCfg(host);
    entry.nickname = std::move(nickname);
    return entry;
}

AIEngineItemEntity EngineWindowTest::trialEntry(bool current) const
{
    return AIEngineItemEntity::newDefEntity(current, QStringLiteral("server"), QStringLiteral("-9"));
}

AiConnSettingsBloc::Collaborators EngineWindowTest::dialogCollaborators() const
{
    return {engines, factory, link, uix, dialogs, texts, nullptr};
}

EngineWindowServices EngineWindowTest::windowServices() const
{
    EngineWindowServices services;
    services.engines = engines;
    services.factory = factory;
    services.link = link;
    services.uix = uix;
    services.loading = loading;
    services.texts = texts;
    return services;
}

void EngineWindowTest::tap(QWidget *widget)
{
    // The clock moves before the click, so timers due within the guard time run first. The time is
    // virtual and costs the test no waiting.
    clock.advance(ValidHit::guardMs + 1);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    TestSupport::settle();
}

QString EngineWindowTest::toastText() const
{
    const ToastView *toast = uix->shownToast();
    return toast ? toast->message() : QString();
}

int EngineWindowTest::sdModelRequests() const
{
    return int(sd.requests(QStringLiteral("/sdapi/v1/sd-models")).size());
}
