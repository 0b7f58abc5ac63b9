// The windows' composition root with the real modules: what each window makes, hands to what,
// and files, in one process.
#include "support/test_support.h"

#include "app/app_startup.h"
#include "app/module_startup_services.h"
#include "core/app_paths.h"
#include "core/constants.h"
#include "core/event_bus.h"
#include "core/global_events.h"
#include "core/i18n.h"
#include "core/run_secret.h"
#include "core/service_registry.h"
#include "core/sp.h"
#include "core/window_links.h"
#include "engine/ai_panel_manager.h"
#include "fusion/art_style_manager.h"
#include "model/prompt_manager.h"
#include "net/account_manager.h"
#include "net/i_main_window_params.h"
#include "net/login_entity.h"
#include "net/netx_manager.h"
#include "photoshop/event_secret.h"
#include "photoshop/grpc_channel.h"
#include "photoshop/grpc_server.h"
#include "photoshop/grpc_window_channel.h"
#include "photoshop/i_account_data_source.h"
#include "photoshop/i_common_params_source.h"
#include "photoshop/ps_client.h"
#include "photoshop/ps_event.h"
#include "photoshop/ps_event_providers.h"
#include "photoshop/ps_event_service.h"
#include "platform/abs_platform.h"
#include "platform/platform_manager.h"
#include "platform/platform_messenger.h"
#include "toolwin/ai_tool_window_services.h"
#include "ui/controls/valid_hit.h"
#include "ui/dialogs/common_center_dialog.h"
#include "ui/dialogs/common_single_dialog.h"
#include "ui/dialogs/dialog_overlay.h"
#include "ui/dialogs/ps_dialogs.h"
#include "ui/dialogs/tip_dialog_widgets.h"
#include "ui/loading/loading_manager.h"
#include "ui/pictures/image_loader_x.h"
#include "ui/toast_view.h"
#include "ui/uix.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

using TestSupport::runTask;

namespace {

// A test builds a start-up with make(), runs initApp(), initSubApp() or main(), and then compares
// what services hands out with what the process-wide registry holds. The registry is shared by the
// windows of one test, so it must be emptied between two windows; remake() does that for the loops
// over everyWindow().
class ModuleStartupTest : public testing::Test {
protected:
    void SetUp() override
    {
        // These three hold static state. Without the resets, a test that switches the environment
        // or leaves preferences open would change the outcome of the next one.
        SP::closeForTests();
        Constants::resetForTests();
        PromptManager::resetForTests();
    }
    void TearDown() override
    {
        // The event service's providers hold the window's prompt history store.
        startup.reset();
        PromptManager::resetForTests();
    }

    // The raw pointer is taken before the ownership moves into startup. services is therefore only
    // borrowed, and must not be used once startup has been reset or replaced.
    void make(EntryArguments entry)
    {
        auto owned = std::make_unique<ModuleStartupServices>();
        services = owned.get();
        startup = std::make_unique<AppStartup>(std::move(entry), std::move(owned));
    }

    struct WindowCase {
        const char *name;
        EntryArguments entry;
    };
    // One case for each mode of EntryArguments that initWindow() tells apart. The arguments for
    // the tool window are the word multi_window, the window's id, here 60, and one more argument.
    static std::vector<WindowCase> everyWindow()
    {
        return {{"main window", EntryArguments{}}, {"tool window", EntryArguments::parse({"multi_window", "60", ""})}};
    }
    // A start-up of `entry` in a process whose services and preferences are new.
    void remake(EntryArguments entry)
    {
        // The services go before the preferences they use are closed. Callers that loop reset
        // startup at the end of each round, so the old window is gone before its services are
        // cleared here.
        ServiceRegistry::instance().clearForTests();
        SP::closeForTests();
        make(std::move(entry));
    }

    // Runs the window's start-up steps (not its widget).
    void initWindow(const EntryArguments &entry)
    {
        if (entry.mode == EntryArguments::Mode::ToolWindow)
            runTask(startup->initSubApp(), 20000);
        else
            runTask(startup->initApp(), 20000);
    }

    // remake(), then the window's start-up to its end.
    void startAfresh(const EntryArguments &entry)
    {
        remake(entry);
        initWindow(entry);
    }

    // Files login data without any network traffic. The tests find both values again: the domain
    // as the account provider's qiniuDomain(), and the number in the script folder's name, where
    // 23 gives "/files/bin23_debug/".
    static void logIn(int versionJsx)
    {
        LoginEntity login;
        login.baseInfo.versionJsx = versionJsx;
        login.qiniuToken.domain = QStringLiteral("https://cdn.example.test/pixvane/");
        ServiceRegistry::instance().of<AccountManager>()->setLoginData(login);
    }

    ModuleStartupServices *services = nullptr;
    std::unique_ptr<AppStartup> startup;
};

} // namespace

TEST_F(ModuleStartupTest, mainWindow_eventServiceAnswersFromTheWindowsOwnServices)
{
    make(EntryArguments{});
    runTask(startup->initApp(), 20000);
    auto &registry = ServiceRegistry::instance();
    const auto providers = services->eventProviders();
    ASSERT_TRUE(providers);
    EXPECT_TRUE(providers->usageLog);
    EXPECT_TRUE(providers->promptHistory);
    EXPECT_TRUE(providers->openWindows);
    // It has to be the very object in the registry. With a second panel manager the tool windows
    // would be told a state that the main window's own generation never changes.
    EXPECT_EQ(providers->generationState, registry.of<AIPanelManager>());
    ASSERT_TRUE(providers->commonParams);
    EXPECT_EQ(providers->commonParams->commonParams(), registry.of<NetXManager>()->commonParams());
    ASSERT_TRUE(providers->account);
    // The login comes after the providers were fetched, so the domain below is right only if it is
    // read from the account when asked and not fixed at start-up.
    logIn(22);
    EXPECT_EQ(providers->account->qiniuDomain(), QStringLiteral("https://cdn.example.test/pixvane/"));
    // The main window asks no main window.
    EXPECT_FALSE(registry.has<PsEvent>());
    EXPECT_EQ(services->mainWindowLink(), nullptr);
}

// What a tool window asks the main window about its generation, over the event service.
TEST_F(ModuleStartupTest, mainWindow_toolWindowsAreToldTheStateOfItsGeneration)
{
    make(EntryArguments{});
    runTask(startup->initApp(), 20000);
    const auto panel = ServiceRegistry::instance().of<AIPanelManager>();
    // A tool window runs in a process of its own and learns the port and the secret from its
    // environment. The test reads the same two variables and connects as a tool window would.
    const QProcessEnvironment environment = services->toolWindowEnvironment();
    const int port = environment.value(QString::fromLatin1(Constants::eventPortVariable)).toInt();
    const QByteArray secret = environment.value(QString::fromLatin1(EventSecret::environmentVariable)).toLatin1();
    GrpcWindowChannel channel(std::make_shared<PsEvent>(NewGrpcChannel(QStringLiteral("127.0.0.1"), port), secret));

    EXPECT_FALSE(runTask(channel.checkAIIsGenerating(), 20000));
    EXPECT_EQ(runTask(channel.getCurrentAIOperate(), 20000), AIOperateKey::text_to_pic);
    // Asking Photoshop for the picture already counts as generating for the tool windows.
    panel->setGenState(EnumAIState::GetImage);
    // Changed in the main window's panel while the channel is already open. The next answers must
    // follow, so neither side may keep an earlier one.
    panel->aiParams.operateKey = AIOperateKey::line_draft_coloring;
    EXPECT_TRUE(runTask(channel.checkAIIsGenerating(), 20000));
    EXPECT_EQ(runTask(channel.getCurrentAIOperate(), 20000), AIOperateKey::line_draft_coloring);
    // Back to Normal, the question must be answered with no again, so a finished generation does
    // not keep the tool windows waiting.
    panel->setGenState(EnumAIState::Normal);
    EXPECT_FALSE(runTask(channel.checkAIIsGenerating(), 20000));
}

// The main window's style store follows its login data, and its event service answers the tool
// windows' question for the style categories from it.
TEST_F(ModuleStartupTest, mainWindow_answersTheStyleCategoriesOfItsLoginFromItsStyleStore)
{
    make(EntryArguments{});
    runTask(startup->initApp(), 20000);
    const QProcessEnvironment environment = services->toolWindowEnvironment();
    const int port = environment.value(QString::fromLatin1(Constants::eventPortVariable)).toInt();
    const QByteArray secret = environment.value(QString::fromLatin1(EventSecret::environmentVariable)).toLatin1();
    // Plays the tool window's own store. It starts empty, and the channel fills it as a side
    // effect of getMixStyleList().
    auto toolStyles = std::make_shared<ArtStyleManager>(ArtStyleManager::Collaborators{});
    GrpcWindowChannel channel(std::make_shared<PsEvent>(NewGrpcChannel(QStringLiteral("127.0.0.1"), port), secret),
                              toolStyles);
    // Asked before the login, when the main window has no categories: the call still completes,
    // with an empty list.
    EXPECT_TRUE(runTask(channel.getMixStyleList(), 20000).isEmpty());

    LoginEntity login;
    login.mixType = {MixType{QStringLiteral("油画"), 1}, MixType{QStringLiteral("赛博朋克风"), 4}};
    ServiceRegistry::instance().of<AccountManager>()->setLoginData(login);
    const QList<MixType> list = runTask(channel.getMixStyleList(), 20000);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[1].name, QStringLiteral("赛博朋克风"));
    // The answer, the main window's store and the tool window's store must all hold the two
    // categories; ids and names have to survive the way over the channel.
    EXPECT_EQ(ServiceRegistry::instance().of<ArtStyleManager>()->mixStyleList().size(), 2);
    ASSERT_EQ(toolStyles->mixStyleList().size(), 2);
    EXPECT_EQ(toolStyles->mixStyleList()[1].id, 4);
}

// A tool window's style store takes the categories the main window answers with.
TEST_F(ModuleStartupTest, toolWindow_styleStoreTakesTheMainWindowsCategories)
{
    auto mainStyles = std::make_shared<ArtStyleManager>(ArtStyleManager::Collaborators{});
    mainStyles->replaceMixStyleList({MixType{QStringLiteral("水彩"), 2}});
    auto providers = std::make_shared<PsEventProviders>();
    // Only the provider that this test needs is set; the service built on it takes the main
    // window's part, without a main window start-up.
    providers->styleCategories = mainStyles;
    const QByteArray secret = RunSecret::make();
    auto service = std::make_shared<PsEventService>(0, secret, providers);
    GrpcServer server;
    // Port 0 lets the system pick a free port, which server.port() then reports for the
    // environment below.
    ASSERT_TRUE(server.start({service}, QStringLiteral("127.0.0.1"), 0));
    // Both variables must be in place before the tool window starts, because it gets the port and
    // the secret for its link to the main window from there.
    qputenv(Constants::eventPortVariable, QByteArray::number(server.port()));
    qputenv(EventSecret::environmentVariable, secret);

    make(EntryArguments::parse({"multi_window", "40", ""}));
    runTask(startup->initSubApp(), 20000);
    // mainWindowLink() returns a narrower type, so the cast is needed to reach getMixStyleList();
    // it also checks which class stands behind the link.
    const auto channel = std::dynamic_pointer_cast<GrpcWindowChannel>(services->mainWindowLink());
    ASSERT_TRUE(channel);
    runTask(channel->getMixStyleList(), 20000);
    const QList<MixType> kept = ServiceRegistry::instance().of<ArtStyleManager>()->mixStyleList();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].name, QStringLiteral("水彩"));

    // The window goes before the server it is connected to. The variables belong to the whole
    // process, so they are removed here, or tool windows in later tests would look for this
    // server.
    startup.reset();
    server.shutdown();
    qunsetenv(Constants::eventPortVariable);
    qunsetenv(EventSecret::environmentVariable);
}

TEST_F(ModuleStartupTest, everyWindow_hasItsOwnGenerationState)
{
    for (const WindowCase &c : everyWindow()) {
        SCOPED_TRACE(c.name);
        startAfresh(c.entry);
        const auto panel = ServiceRegistry::instance().of<AIPanelManager>();
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->genState, EnumAIState::Normal);
        startup.reset();
    }
}

TEST_F(ModuleStartupTest, everyWindow_scriptClientReadsTheWindowsAccount)
{
    for (const WindowCase &c : everyWindow()) {
        SCOPED_TRACE(c.name);
        remake(c.entry);
        initWindow(c.entry);
        // Comes after the start-up, so the client must look up the version when the folder is
        // asked for. A client that had copied the account's data at start-up would not give 23.
        logIn(23);
        const auto client = ServiceRegistry::instance().of<PSClient>();
        EXPECT_TRUE(client->library().getIncludeFolder().endsWith(QStringLiteral("/files/bin23_debug/")))
            << client->library().getIncludeFolder().toStdString();
        startup.reset();
    }
}

TEST_F(ModuleStartupTest, toolWindow_asksTheMainWindowThroughOneChannel)
{
    make(EntryArguments::parse({"multi_window", "60", ""}));
    runTask(startup->initSubApp(), 20000);
    auto &registry = ServiceRegistry::instance();
    EXPECT_TRUE(registry.has<PsEvent>());
    const auto link = services->mainWindowLink();
    ASSERT_TRUE(link);
    // The channel that closes the window is the one the prompt requests ask for parameters, filed
    // as itself too, and the one the window's generation cycle sends its usage events through.
    EXPECT_EQ(std::dynamic_pointer_cast<IMainWindowParams>(link), registry.of<IMainWindowParams>());
    EXPECT_EQ(std::dynamic_pointer_cast<GrpcWindowChannel>(link), registry.of<GrpcWindowChannel>());
    const auto toolServices = registry.of<AIToolWindowServices>();
    // The cycle must use the filed channel and the filed panel manager. With others, its usage
    // events would take a second connection, and its progress would not show in the window's own
    // state.
    EXPECT_EQ(toolServices->cycle.channel, registry.of<GrpcWindowChannel>());
    EXPECT_EQ(toolServices->cycle.holder, registry.of<AIPanelManager>());
    EXPECT_TRUE(toolServices->cycle.ownLog);
    // Answering questions is the main window's part, so a tool window has no providers to show.
    EXPECT_EQ(services->eventProviders(), nullptr);
    // No main window answers here: the built-in fallbacks.
    EXPECT_EQ(runTask(services->fetchCdnDomain(), 20000), Constants::qiniuDomain());
    EXPECT_EQ(runTask(services->fetchPrivateHost(), 20000), QString());
}

// A release build started where a test build stored its preferences: the main window clears them
// once, through its own platform objects; a tool window has the same objects and leaves them.
TEST_F(ModuleStartupTest, everyWindow_filesItsPlatformObjects_andTheMainWindowGuardsThePreferences)
{
    Constants::setDebugEnvForTests(false);
    SP::init();
    // The value env_false marks preferences that a test build wrote, while this process now counts
    // as a release build. The main window finds the difference, clears the preferences and stores
    // env_true, and proxy_ip shows whether the clearing took place.
    SP::set(QStringLiteral("key_env"), QStringLiteral("env_false"));
    SP::set(QStringLiteral("proxy_ip"), QStringLiteral("10.0.0.1:8888"));
    // Closed so that the start-up opens the stored preferences itself and finds these values
    // there.
    SP::closeForTests();

    make(EntryArguments::parse({"multi_window", "60", ""}));
    runTask(startup->initSubApp(), 20000);
    auto &registry = ServiceRegistry::instance();
    const auto platform = registry.of<AbsPlatform>();
    EXPECT_EQ(platform->platform(), Platforms::web);
    EXPECT_TRUE(platform->isWebPlatform());
    EXPECT_FALSE(platform->isMobilePlatform());
    EXPECT_TRUE(platform->messenger());
    EXPECT_FALSE(runTask(registry.of<PlatformManager>()->isDragResizeEnabled()));
    // Has to be checked before the main window starts, because both windows read the same stored
    // preferences.
    EXPECT_EQ(SP::getString(QStringLiteral("proxy_ip")), QStringLiteral("10.0.0.1:8888"));

    // The same steps as remake(), after the tool window is gone. The preferences are closed but
    // not removed, so the main window meets exactly what the tool window left.
    startup.reset();
    ServiceRegistry::instance().clearForTests();
    SP::closeForTests();
    make(EntryArguments{});
    runTask(startup->initApp(), 20000);
    // The mark is waited for, as it may be written after initApp() has ended. A clearing that came
    // later would remove the mark too, so once env_true is seen, proxy_ip can be read without
    // another wait.
    EXPECT_TRUE(TestSupport::waitUntil([] { return SP::getString(QStringLiteral("key_env")) == QStringLiteral("env_true"); }));
    EXPECT_EQ(SP::getString(QStringLiteral("proxy_ip")), QString());
}

TEST_F(ModuleStartupTest, everyWindow_showsItsToastsInItsOwnTopLevelWidget)
{
    // A tool window's UIX is made before its widget.
    for (const WindowCase &c : everyWindow()) {
        SCOPED_TRACE(c.name);
        remake(c.entry);
        // main() goes further than initWindow(): it also makes the window's widget, without which
        // startup->window() would have nothing to return.
        runTask(startup->main(), 20000);
        ASSERT_NE(startup->window(), nullptr);
        const auto uix = ServiceRegistry::instance().of<UIX>();
        uix->showCenterToast(QStringLiteral("hello"));
        ASSERT_NE(uix->shownToast(), nullptr);
        // window() gives the top-level widget around the toast, so this fails for a toast that
        // floats as a window of its own as well as for one in another window.
        EXPECT_EQ(uix->shownToast()->window(), startup->window());
        startup.reset();
    }
}

TEST_F(ModuleStartupTest, everyWindow_coversItsOwnTopLevelWidgetWithItsLoadingLayer)
{
    for (const WindowCase &c : everyWindow()) {
        SCOPED_TRACE(c.name);
        remake(c.entry);
        runTask(startup->main(), 20000);
        ASSERT_NE(startup->window(), nullptr);
        const auto loading = ServiceRegistry::instance().of<LoadingManager>();
        // Callers look the manager up each time they need it. If each lookup made a new one,
        // hideLoading() could not find the layer that an earlier showLoading() put up.
        EXPECT_EQ(loading, ServiceRegistry::instance().of<LoadingManager>());
        loading->showLoading();
        ASSERT_NE(loading->layer(), nullptr);
        EXPECT_EQ(loading->layer()->window(), startup->window());
        loading->hideLoading();
        startup.reset();
    }
}

TEST_F(ModuleStartupTest, everyWindow_showsItsDialogsInItsOwnTopLevelWidgetInItsLanguage)
{
    for (const WindowCase &c : everyWindow()) {
        SCOPED_TRACE(c.name);
        remake(c.entry);
        runTask(startup->main(), 20000);
        ASSERT_NE(startup->window(), nullptr);
        auto &registry = ServiceRegistry::instance();
        const auto dialogs = registry.of<TipDialogWidgets>();
        EXPECT_EQ(dialogs, registry.of<TipDialogWidgets>());
        QPointer<DialogOverlay> overlay = dialogs->showCancelGenDialog([] {});
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(overlay->window(), startup->window());
        auto *view = qobject_cast<CommonCenterDialog *>(overlay->view());
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->descText(), registry.of<I18N>()->text(LangKey::cancel_gen_tip));
        // The check above compares the dialog with the language table; this one makes sure the
        // table has a real text, because a table that answered with the key's name would pass the
        // first check.
        EXPECT_NE(view->descText(), langKeyName(LangKey::cancel_gen_tip));
        overlay->dismiss();
        startup.reset();
    }
}

namespace {

// The help document at a loopback address for one test, and the setting as it was afterwards.
class LoopbackHelp {
public:
    // Remembers the earlier value, or nullopt if the variable was not set, so that the destructor
    // can unset it again instead of leaving it set to nothing.
    LoopbackHelp()
        : m_before(qEnvironmentVariableIsSet("PIXVANE_HELP_URL") ? std::optional(qgetenv("PIXVANE_HELP_URL")) : std::nullopt)
    {
        qputenv("PIXVANE_HELP_URL", "http://127.0.0.1:9/help");
    }
    ~LoopbackHelp()
    {
        if (m_before)
            qputenv("PIXVANE_HELP_URL", *m_before);
        else
            qunsetenv("PIXVANE_HELP_URL");
    }
    // A copy would put the setting back when it is destroyed, while the original still needs the
    // loopback address.
    LoopbackHelp(const LoopbackHelp &) = delete;
    LoopbackHelp &operator=(const LoopbackHelp &) = delete;

    // Appends the anchor as a fragment, so section("expand") is the help address followed by
    // "#expand".
    static QString section(const char *anchor) { return QStringLiteral("http://127.0.0.1:9/help#") + QLatin1String(anchor); }

private:
    std::optional<QByteArray> m_before;
};

// The shown widget of that name in the window, waited for while the window builds it.
QWidget *shownChild(QWidget *window, const char *name)
{
    // Searches again on each turn of the wait, because the window may still be building the
    // widget. Hidden widgets of that name are passed over, and with several visible ones the last
    // that findChildren() lists is taken. When the wait runs out the result is null, so callers
    // must check it; window itself must not be null.
    QWidget *found = nullptr;
    TestSupport::waitUntil([&] {
        for (QWidget *child : window->findChildren<QWidget *>(QString::fromLatin1(name)))
            if (child->isVisible())
                found = child;
        return found != nullptr;
    });
    return found;
}

void tap(QWidget *widget)
{
    // Some links need two taps in a row, such as addButton and then howToView; without clearing
    // the repeat guard the second could be swallowed.
    ValidHit::resetForTests();
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

} // namespace

// Every help link of every window, on the window's own services as the program makes them: an
// address no browser takes (a test's platform takes none) goes to the clipboard, and the window's
// toast says so in its language.
TEST_F(ModuleStartupTest, everyLinkOfEveryWindow_anAddressNoBrowserTakesIsCopiedAndShown)
{
    // Declared before any window is made, so each start-up finds the address already set; it is
    // put back when the test ends, after the last window has gone.
    const LoopbackHelp help;
    const auto toolWindow = [](const char *id) { return EntryArguments::parse({"multi_window", id, ""}); };
    // The link a window shows, after what the user does to show it.
    using Reveal = std::function<QWidget *(QWidget *window)>;
    // This and the next three make the ways to a link: there from the start, after a tap on
    // another control, after the advanced hotkey event, or in one of the PsDialogs. They keep the
    // name pointers and not the text, so they must be given string literals.
    const auto named = [](const char *name) -> Reveal { return [name](QWidget *window) { return shownChild(window, name); }; };
    const auto afterTap = [](const char *control, const char *link) -> Reveal {
        return [control, link](QWidget *window) -> QWidget * {
            QWidget *shown = shownChild(window, control);
            if (!shown)
                return nullptr;
            // The tap builds or opens what holds the link, which is why the link is searched for
            // only afterwards.
            tap(shown);
            return shownChild(window, link);
        };
    };
    const auto afterAdvancedKey = [](const char *link) -> Reveal {
        return [link](QWidget *window) {
            sendEvent(HotkeyAdvance{});
            return shownChild(window, link);
        };
    };
    // Takes a pointer to the PsDialogs method that opens the dialog. The object is looked up only
    // when the case runs, because no window and no services exist while the table is being built.
    const auto inPsDialog = [](DialogOverlay *(PsDialogs::*show)()) -> Reveal {
        return [show](QWidget *window) {
            (ServiceRegistry::instance().of<PsDialogs>().get()->*show)();
            return shownChild(window, "helpLink");
        };
    };
    struct LinkCase {
        const char *name;
        EntryArguments entry;
        Reveal reveal;
        QString url;
    };
    const LinkCase cases[] = {
        {"expand window's help icon", toolWindow("60"), named("expandHelp"), LoopbackHelp::section("expand")},
        {"expand window's advanced dialog", toolWindow("60"), afterAdvancedKey("introduction"),
         LoopbackHelp::section("advanced-settings")},
        {"art fusion window's help icon", toolWindow("40"), named("fusionHelp"), LoopbackHelp::section("art-fusion")},
        {"art fusion window's advanced dialog", toolWindow("40"), afterAdvancedKey("introduction"),
         LoopbackHelp::section("art-fusion")},
        {"advanced settings window", toolWindow("20"), named("introduction"), LoopbackHelp::section("advanced-settings")},
        {"engine list window", toolWindow("10"), named("helpLink"), LoopbackHelp::section("add-engine")},
        {"engine list window's connection dialog", toolWindow("10"),
         [afterTap](QWidget *window) -> QWidget * {
             // Opens the dialog and makes sure that it is visible, so that the search inside it
             // below starts from a widget that exists.
             if (!afterTap("addEngine", "aiConnSettings")(window))
                 return nullptr;
             // Searched inside the dialog and not in the whole window, because the engine list
             // window has a helpLink of its own, used by the case before this one, and that link
             // leads to another section.
             return shownChild(shownChild(window, "aiConnSettings"), "helpLink");
         },
         LoopbackHelp::section("connection-problems")},
        {"Photoshop installation dialog", toolWindow("30"), afterTap("addButton", "howToView"),
         LoopbackHelp::section("ps-install-path")},
        {"main window's no-Photoshop dialog", EntryArguments{}, inPsDialog(&PsDialogs::showNoPsDialog),
         LoopbackHelp::section("install-path")},
        {"main window's open-Photoshop dialog", EntryArguments{}, inPsDialog(&PsDialogs::showPsOpenDialog),
         LoopbackHelp::section("start-photoshop")},
        {"main window's restart-Photoshop dialog", EntryArguments{}, inPsDialog(&PsDialogs::showPsRestartDialog),
         LoopbackHelp::section("start-photoshop")},
        {"main window's plug-in download dialog", EntryArguments{}, inPsDialog(&PsDialogs::showPixvaneDownloadDialog),
         LoopbackHelp::section("install-plugin")},
    };
    for (const LinkCase &c : cases) {
        SCOPED_TRACE(c.name);
        remake(c.entry);
        runTask(startup->main(), 20000);
        QWidget *window = startup->window();
        ASSERT_NE(window, nullptr);
        // A window host gives a tool window its frame; here the test does.
        window->resize(1280, 900);
        window->show();
        TestSupport::drainEvents();
        // Each case on its own: one link that fails does not hide the others.
        [&] {
            // A failed ASSERT returns only from the lambda it stands in, so the clean-up after the
            // lambda still runs and the next window starts from nothing.
            QWidget *link = c.reveal(window);
            ASSERT_NE(link, nullptr) << "the link did not show";
            // Some cases expect the same address, such as the two in a row for starting Photoshop.
            // Without a fresh text here, the second could pass on what the first had copied.
            QGuiApplication::clipboard()->setText(QStringLiteral("before"));
            tap(link);
            EXPECT_EQ(QGuiApplication::clipboard()->text(), c.url);
            auto &registry = ServiceRegistry::instance();
            const ToastView *toast = registry.of<UIX>()->shownToast();
            ASSERT_NE(toast, nullptr) << "no toast";
            EXPECT_EQ(toast->message(), registry.of<I18N>()->textFormat(LangKey::web_unopened, c.url));
            EXPECT_EQ(toast->window(), window);
        }();
        startup.reset();
        // Deletions and other work that the old window left in the queue run now, and not in the
        // middle of the next case.
        TestSupport::drainEvents();
    }
}

// The help link of a failure notice that no browser takes (a test's platform takes none) is not
// lost: its address goes to the clipboard and the window's toast shows it.
TEST_F(ModuleStartupTest, everyWindow_aNoticesHelpLinkNoBrowserTakesIsCopiedAndShown)
{
    const LoopbackHelp help;
    const QString url = QStringLiteral("http://127.0.0.1:9/help#ai-failure");
    for (const WindowCase &c : everyWindow()) {
        SCOPED_TRACE(c.name);
        remake(c.entry);
        runTask(startup->main(), 20000);
        ASSERT_NE(startup->window(), nullptr);
        auto &registry = ServiceRegistry::instance();
        // Both windows expect the same address, so the clipboard is overwritten in each round to
        // show that this window copied it.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QPointer<DialogOverlay> overlay = registry.of<TipDialogWidgets>()->showAIFailTipDialog();
        ASSERT_NE(overlay, nullptr);
        auto *view = qobject_cast<CommonSingleDialog *>(overlay->view());
        ASSERT_NE(view, nullptr);
        ValidHit::resetForTests();
        // The notice has a single button, and that button is the help link, so one tap on it has
        // to bring both the copy and the toast.
        QTest::mouseClick(view->button(), Qt::LeftButton, {}, view->button()->rect().center());
        EXPECT_EQ(QGuiApplication::clipboard()->text(), url);
        const ToastView *toast = registry.of<UIX>()->shownToast();
        ASSERT_NE(toast, nullptr);
        EXPECT_TRUE(toast->message().contains(url)) << toast->message().toStdString();
        EXPECT_EQ(toast->window(), startup->window());
        overlay->dismiss();
        startup.reset();
    }
}

TEST_F(ModuleStartupTest, everyWindow_filesAPictureLoaderThatReadsTheProgramsPictures)
{
    for (const WindowCase &c : everyWindow()) {
        SCOPED_TRACE(c.name);
        remake(c.entry);
        initWindow(c.entry);
        auto &registry = ServiceRegistry::instance();
        const auto loader = registry.of<ImageLoaderX>();
        const QString placeholder = registry.of<I18N>()->img(LangImgKey::style_placeholder);
        ASSERT_FALSE(placeholder.isEmpty());
        // Nothing is given to load, so the view is in the failed state at once and shows the
        // placeholder in its place. The returned view is released by the test through the
        // unique_ptr.
        std::unique_ptr<PictureView> view(loader->loadImage({}, placeholder));
        EXPECT_EQ(view->state(), PictureView::State::failed);
        EXPECT_FALSE(view->stand().isNull()) << "the placeholder asset is found under the asset root";
        // The slash is added so that a neighbouring folder whose name only begins like the support
        // folder's does not count as being inside it.
        EXPECT_TRUE(loader->cacheFileOf(QStringLiteral("https://cdn.example.test/a.png"))
                        .startsWith(AppPaths::applicationSupportDir() + QLatin1Char('/')));
        startup.reset();
    }
}
