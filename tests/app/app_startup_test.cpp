#include "app/app_startup.h"
#include "app/multi_sub_window.h"
#include "app/stand_in_service.h"
#include "app/stand_in_startup_services.h"
#include "core/constants.h"
#include "core/error_guard.h"
#include "core/event_bus.h"
#include "core/global_events.h"
#include "core/json_task.h"
#include "core/service_registry.h"
#include "core/sp.h"
#include "fleet/fleet_host.h"
#include "fleet/window_controller.h"
#include "fleet/window_table.h"
#include "support/test_gate.h"
#include "support/test_support.h"
#include "support/virtual_timer_service.h"
#include "ui/dialogs/dialog_overlay.h"

#include <QPointer>
#include <QResizeEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

using TestSupport::runTask;

namespace {

// Compared as a whole with registrationOrder(), so a registration that is moved, added or dropped
// fails the test even if every service still works.
const std::vector<std::string> mainWindowServices{"SP",         "JsxClient",   "PSClient",      "AbsPlatform",
                                                  "PlatformManager", "AccountManager", "NetXManager", "AssetsManager",
                                                  "NetX",       "UIX",         "ImageLoaderX",  "AliLog"};
// Differs from the main window's list in order as well as content: the platform pair comes before
// the Photoshop clients, and PsEvent stands between them, which makes 13 entries against 12.
const std::vector<std::string> toolWindowServices{"SP",        "AbsPlatform", "PlatformManager", "PsEvent",
                                                  "JsxClient", "PSClient",    "AccountManager",  "NetXManager",
                                                  "AssetsManager", "NetX",    "UIX",             "ImageLoaderX",
                                                  "AliLog"};

// The steps every window makes itself, reduced to their registry entries.
class PlatformStandIns : public StandInStartupServices {
public:
    void registerOnDemandServices() override
    {
        auto &registry = ServiceRegistry::instance();
        // These three are registered with a factory, not a finished object as in
        // registerPlatform(). Their sequence matters: both expected lists want NetX, UIX and
        // ImageLoaderX between AssetsManager and AliLog.
        registry.registerService<StandInService<"NetX">>([] { return std::make_shared<StandInService<"NetX">>(); });
        registry.registerService<StandInService<"UIX">>([] { return std::make_shared<StandInService<"UIX">>(); });
        registry.registerService<StandInService<"ImageLoaderX">>(
            [] { return std::make_shared<StandInService<"ImageLoaderX">>(); });
    }
    void registerPlatform() override
    {
        auto &registry = ServiceRegistry::instance();
        registry.registerInstance(std::make_shared<StandInService<"AbsPlatform">>());
        registry.registerInstance(std::make_shared<StandInService<"PlatformManager">>());
    }
    QCoro::Task<> checkEnvironment() override { co_return; }
};

// Records what reaches the usage log, and lets a test hold or fail single steps.
class ScriptedServices : public PlatformStandIns {
public:
    // When false, initApp() throws before the Photoshop clients are registered.
    bool eventServerStarts = true;
    bool languageFails = false;
    // Stays closed until a test or TearDown() opens it, so by default the environment check hangs
    // for the whole test.
    TestGate environmentGate;
    bool environmentChecked = false;
    QStringList reports;
    QString cdn = QStringLiteral("https://cdn.test/pixvane/");
    QString privateHost = QStringLiteral("http://10.0.0.8:9000");

    QCoro::Task<bool> startEventServer() override { co_return eventServerStarts; }
    // Must be filled before runMainApp(), which passes it on to the host's child environment.
    QProcessEnvironment forToolWindows;
    QProcessEnvironment toolWindowEnvironment() const override { return forToolWindows; }
    QCoro::Task<> loadLanguage() override
    {
        // Thrown inside the coroutine, so the error reaches whoever awaits the task, as a failing
        // real step would.
        if (languageFails)
            throw std::runtime_error("language file unreadable");
        co_return;
    }
    QCoro::Task<> checkEnvironment() override
    {
        // The flag is set only after the gate, so a false environmentChecked shows that the check
        // is still suspended.
        co_await environmentGate.pass();
        environmentChecked = true;
    }
    // While set, the main window's answers wait until answerGate opens.
    bool answersHeld = false;
    TestGate answerGate;

    // Copies: QCoro's co_return of a member would move it out.
    QCoro::Task<QString> fetchCdnDomain() override
    {
        // Read when the call is made: setting answersHeld later does not hold a fetch that has
        // already passed this point. One gate releases both fetches.
        if (answersHeld)
            co_await answerGate.pass();
        co_return QString(cdn);
    }
    QCoro::Task<QString> fetchPrivateHost() override
    {
        if (answersHeld)
            co_await answerGate.pass();
        co_return QString(privateHost);
    }
    void sendErrorReport(const QString &report) override { reports << report; }
};

struct StartupFixture : testing::Test {
    // Not owned: the object belongs to the AppStartup in `startup` and goes with it. Null until
    // make() runs, which is why TearDown() tests it.
    ScriptedServices *services = nullptr;
    std::unique_ptr<AppStartup> startup;

    void SetUp() override
    {
        // These three hold state for the whole process, so without the reset a test would see the
        // entries and constants of the one before.
        ServiceRegistry::instance().clearForTests();
        SP::closeForTests();
        Constants::resetForTests();
    }
    void TearDown() override
    {
        // What the stand-ins hold back is let go: no step of one test waits on into the next.
        if (services) {
            // The gates open before the events are drained, and `startup` is still alive here, so
            // the resumed coroutines can finish on valid objects.
            services->environmentGate.open();
            services->answerGate.open();
        }
        TestSupport::drainEvents();
    }
    void make(EntryArguments entry)
    {
        auto owned = std::make_unique<ScriptedServices>();
        // Taken before the move below, which leaves `owned` empty.
        services = owned.get();
        startup = std::make_unique<AppStartup>(std::move(entry), std::move(owned));
    }
    static std::vector<std::string> registered() { return ServiceRegistry::instance().registrationOrder(); }
};

} // namespace

TEST_F(StartupFixture, mainWindow_fillsItsRegistryInItsOrder)
{
    make(EntryArguments{});
    runTask(startup->initApp());
    EXPECT_EQ(registered(), mainWindowServices);
    // checkEnv is listed although its gate is still closed, so a step is noted without waiting for
    // its end. Steps such as initRoutes appear here but have no registry entry.
    EXPECT_EQ(startup->steps(),
              (QStringList{"errorHandle", "initRoutes", "SP.init", "registerSP", "pluginChannel", "eventServer",
                           "photoshopClients", "platform", "account", "language", "netXManager", "assets",
                           "onDemandServices", "checkEnv", "aliLog"}));
    EXPECT_TRUE(SP::isOpen());
    EXPECT_EQ(ErrorGuard::windowName(), QStringLiteral("MainWindow"));
}

TEST_F(StartupFixture, toolWindow_fillsItsRegistryInItsOrder)
{
    make(EntryArguments::parse({"multi_window", "60", ""}));
    runTask(startup->initSubApp());
    EXPECT_EQ(registered(), toolWindowServices);
    // Unlike the main window there is no pluginChannel, eventServer or checkEnv step;
    // mainWindowEvents comes in after the platform instead.
    EXPECT_EQ(startup->steps(),
              (QStringList{"errorHandle", "initRoutes", "SP.init", "registerSP", "platform", "mainWindowEvents",
                           "photoshopClients", "account", "language", "netXManager", "assets", "onDemandServices",
                           "aliLog"}));
    EXPECT_EQ(ErrorGuard::windowName(), QStringLiteral("SubWindow"));
}

TEST_F(StartupFixture, mainWindow_handsItsHostWhatToolWindowsNeedOfTheEventService)
{
    make(EntryArguments{});
    services->forToolWindows.insert(QStringLiteral("PIXVANE_EVENT_PORT"), QStringLiteral("47113"));
    services->forToolWindows.insert(QStringLiteral("PIXVANE_EVENT_SECRET"), QStringLiteral("run-secret"));
    runTask(startup->runMainApp());
    ASSERT_NE(startup->host(), nullptr);
    const QProcessEnvironment given = startup->host()->childEnvironment();
    EXPECT_EQ(given.value(QStringLiteral("PIXVANE_EVENT_PORT")).toStdString(), "47113");
    EXPECT_EQ(given.value(QStringLiteral("PIXVANE_EVENT_SECRET")).toStdString(), "run-secret");
}

TEST_F(StartupFixture, environmentCheck_isNotWaitedFor)
{
    make(EntryArguments{});
    runTask(startup->initApp());
    // AliLog is registered after the check has started, so finding it last while the check hangs
    // shows that the start-up went past it.
    EXPECT_EQ(registered().back(), "AliLog");
    EXPECT_FALSE(services->environmentChecked);
    services->environmentGate.open();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return services->environmentChecked; }));
}

TEST_F(StartupFixture, failingAwaitedStep_endsTheStartUpThere)
{
    make(EntryArguments{});
    services->eventServerStarts = false;
    EXPECT_THROW(runTask(startup->initApp()), std::runtime_error);
    // registerSP comes before eventServer and photoshopClients after it, so SP is the only entry
    // left by the failure.
    EXPECT_EQ(registered(), std::vector<std::string>{"SP"});

    // Called by hand because the second half needs an empty registry too; the make() that follows
    // also replaces the first AppStartup and its services.
    SetUp();
    make(EntryArguments::parse({"multi_window", "70", ""}));
    services->languageFails = true;
    EXPECT_THROW(runTask(startup->initSubApp()), std::runtime_error);
    // The language step follows the account step and precedes netXManager, so AccountManager is
    // the last entry made.
    EXPECT_EQ(registered().back(), "AccountManager");
}

TEST_F(StartupFixture, uncaughtErrors_areReportedUnderTheWindowsName)
{
    make(EntryArguments::parse({"multi_window", "40", ""}));
    runTask(startup->initSubApp());
    // ErrorGuard catches the exception and routes it to sendErrorReport() of the services that the
    // start-up was given.
    ErrorGuard::run("test step", [] { throw std::runtime_error("boom"); });
    ASSERT_EQ(services->reports.size(), 1);
    // Only the beginning is compared, so whatever the report carries after the message is left
    // open.
    EXPECT_TRUE(services->reports[0].startsWith(QStringLiteral("PlatformError(SubWindow): \nboom")));
}

TEST_F(StartupFixture, toolWindow_takesCdnAndPrivateHostFromTheMainWindow)
{
    make(EntryArguments::parse({"multi_window", "40", ""}));
    runTask(startup->syncDataToSubApp());
    EXPECT_EQ(Constants::cdnDomain, QStringLiteral("https://cdn.test/pixvane/"));
    EXPECT_EQ(Constants::privateHost, QStringLiteral("http://10.0.0.8:9000"));

    // Without a main window that answers: the built-in CDN base and no private host.
    Constants::resetForTests();
    // Overrides neither fetch, so both answers come from StandInStartupServices. The constants
    // were reset just before, or the first half's values would still be there.
    struct Bare : PlatformStandIns {
        QCoro::Task<> loadLanguage() override { co_return; }
    };
    AppStartup standIn(EntryArguments::parse({"multi_window", "40", ""}), std::make_unique<Bare>());
    runTask(standIn.syncDataToSubApp());
    EXPECT_EQ(Constants::cdnDomain, Constants::qiniuDomain());
    EXPECT_TRUE(Constants::privateHost.isEmpty());
}

// A busy main window answers late; the tool window shows meanwhile and takes the answers when
// they come.
TEST_F(StartupFixture, toolWindow_showsWithoutWaitingForTheMainWindowsAnswers)
{
    make(EntryArguments::parse({"multi_window", "90", ""}));
    services->answersHeld = true;
    QSignalSpy shown(startup.get(), &AppStartup::rootViewShown);
    EXPECT_TRUE(runTask(startup->runSubApp()));
    EXPECT_EQ(shown.count(), 1);
    EXPECT_TRUE(Constants::privateHost.isEmpty());

    services->answerGate.open();
    // Only the private host is waited for, so the CDN check below relies on that answer being
    // stored no later.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return Constants::privateHost == services->privateHost; }));
    EXPECT_EQ(Constants::cdnDomain, services->cdn);
    EXPECT_TRUE(startup->steps().contains(QStringLiteral("syncData")));
}

// The steps run beside gRPC's threads, which read the environment: the host's address and token
// are taken out of it before those start (AppStartup::run), never by a step.
TEST_F(StartupFixture, toolWindowSteps_leaveTheEnvironmentAlone)
{
    qputenv("PIXVANE_FLEET_SERVER", "/tmp/pixvane-fleet-nobody-1");
    qputenv("PIXVANE_FLEET_TOKEN", "token");
    make(EntryArguments::parse({"multi_window", "90", ""}));
    EXPECT_TRUE(runTask(startup->runSubApp()));
    EXPECT_EQ(qgetenv("PIXVANE_FLEET_SERVER").toStdString(), "/tmp/pixvane-fleet-nobody-1");
    EXPECT_EQ(qgetenv("PIXVANE_FLEET_TOKEN").toStdString(), "token");
    // The environment belongs to the whole test process. The checks above are EXPECTs, so a failed
    // one still reaches this clean-up.
    qunsetenv("PIXVANE_FLEET_SERVER");
    qunsetenv("PIXVANE_FLEET_TOKEN");
}

// The tool window's own focus reaches its pages as the main window's does: gained and lost
// become OnFocusEvent on the window's bus. Its resizes are its pages' own to tell.
TEST_F(StartupFixture, toolWindow_tellsItsBusWhenItGainsAndLosesTheFocus)
{
    make(EntryArguments::parse({"multi_window", "90", ""}));
    ASSERT_TRUE(runTask(startup->runSubApp()));
    QWidget *window = startup->window();
    ASSERT_TRUE(window);
    // Focus changes caused by showing the window are delivered before the subscriptions exist, so
    // they are not counted.
    TestSupport::drainEvents();
    std::vector<bool> focus;
    int resized = 0;
    auto focusSub = registerGlobalEvent<OnFocusEvent>([&](const OnFocusEvent &event) { focus.push_back(event.isResume); });
    auto resizeSub = registerGlobalEvent<WindowResizedEvent>([&](const WindowResizedEvent &) { ++resized; });
    // Sent straight to the widget, so the result does not depend on a window manager granting
    // focus.
    for (const QEvent::Type type : {QEvent::WindowActivate, QEvent::WindowDeactivate, QEvent::WindowActivate}) {
        QEvent event(type);
        QCoreApplication::sendEvent(window, &event);
    }
    QResizeEvent resize(QSize(300, 200), window->size());
    QCoreApplication::sendEvent(window, &resize);
    TestSupport::drainEvents();
    EXPECT_EQ(focus, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(resized, 0);
    // Both handlers capture locals by reference, so they must be gone before the test returns.
    focusSub.cancel();
    resizeSub.cancel();
    window->hide();
}

// A closed tool window goes at once, while the loop still runs: a dialog awaited on it closes with
// it, and the coroutine that awaited it has ended by the time the process is told it may end.
TEST_F(StartupFixture, closedToolWindow_endsOnceTheCoroutinesItStartedHaveEnded)
{
    make(EntryArguments::parse({"multi_window", "90", ""}));
    ASSERT_TRUE(runTask(startup->runSubApp()));
    // A QPointer turns null when its object is destroyed, which is how the end of the test sees
    // that window and dialog are gone.
    const QPointer<QWidget> window = startup->window();
    ASSERT_TRUE(window);
    QStringList order;
    QObject::connect(startup.get(), &AppStartup::ended, startup.get(), [&order] { order << QStringLiteral("ended"); });
    QPointer<DialogOverlay> dialog = new DialogOverlay(window, new QWidget, {});
    ErrorGuard::spawn("awaiting a dialog", [&order, dialog]() -> QCoro::Task<> {
        auto closing = dialog->untilClosed();
        co_await closing;
        order << QStringLiteral("dialog closed");
    });
    window->close();
    ASSERT_TRUE(TestSupport::waitUntil([&order] { return order.contains(QStringLiteral("ended")); }));
    EXPECT_EQ(order, (QStringList{"dialog closed", "ended"}));
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(dialog.isNull());
}

// A long reading of an answer would hold the process's end for as long as it runs: the close
// cancels it.
TEST_F(StartupFixture, closedToolWindow_cancelsTheReadingsOfAnswersInFlight)
{
    make(EntryArguments::parse({"multi_window", "90", ""}));
    ASSERT_TRUE(runTask(startup->runSubApp()));
    // 64 << 20 is 67,108,864 bytes: valid JSON, an array holding 1 after a long run of spaces, so
    // that the reading is still under way when the window closes.
    QByteArray text(64 << 20, ' ');
    text[0] = '[';
    text[text.size() - 2] = '1';
    text[text.size() - 1] = ']';
    auto reading = JsonTask::read(std::move(text), {});
    startup->window()->close();
    const JsonReader::Reading read = runTask(std::move(reading), 120000);
    EXPECT_TRUE(read.cancelled);
    EXPECT_EQ(read.error.toStdString(), "the window closed");
}

// One that waits for something that never comes holds the process no longer than the grace.
TEST_F(StartupFixture, closedToolWindow_endsAfterTheGraceWhatStillWaits)
{
    VirtualTimerService clock;
    // Installed before the AppStartup is made, so that the grace runs on virtual time.
    clock.install();
    make(EntryArguments::parse({"multi_window", "90", ""}));
    ASSERT_TRUE(runTask(startup->runSubApp()));
    TestGate never;
    ErrorGuard::spawn("waiting for nothing", [&never]() -> QCoro::Task<> { co_await never.pass(); });
    QSignalSpy ended(startup.get(), &AppStartup::ended);
    startup->window()->close();
    // Lets the close be processed first, so that the grace is already counting when the clock
    // moves.
    TestSupport::settle();
    // Stops 50 ms short of the grace, where nothing may have ended; the next 50 ms reach it
    // exactly.
    clock.advance(AppStartup::windDownGraceMs - 50);
    EXPECT_EQ(ended.count(), 0);
    clock.advance(50);
    EXPECT_EQ(ended.count(), 1);
    // The coroutine refers to this local gate, so it is let finish before the gate is destroyed.
    never.open();
    TestSupport::drainEvents();
}

TEST_F(StartupFixture, withoutDeveloperWindow_noWindowIsOpenedInsteadOfTheMainWindow)
{
    qunsetenv("PIXVANE_DEBUG_WINDOW");
    make(EntryArguments{});
    EXPECT_FALSE(runTask(startup->debugRunSubApp()));
    EXPECT_FALSE(runTask(startup->runSubApp()));
    EXPECT_EQ(startup->host(), nullptr);
}

TEST(MultiWindowEntry, pageOfTheKind_getsAControllerOfItsIdAndTheRouteOfItsText)
{
    int controllerId = -1;
    RouteSettings seen;
    // The builder captures locals by reference and the table outlives the test, so it is cleared
    // again on the last line.
    WindowTable::setPageBuilder(EnumWindow::PROMPT_WORD, [&](std::shared_ptr<WindowController> c, const RouteSettings &r) {
        controllerId = c->windowId();
        seen = r;
        return new QWidget;
    });
    const EntryArguments entry = EntryArguments::parse(
        {"multi_window", "50", R"({"windowName":"PROMPT_WORD","args":{"isNegative":true,"openFrom":2}})"});
    std::unique_ptr<MultiSubWindow> window(AppStartup::multiWindowEntry(entry));
    EXPECT_EQ(controllerId, 50);
    EXPECT_EQ(seen.name, QStringLiteral("PROMPT_WORD"));
    // The text's windowName becomes the route's name and its args object the arguments, without
    // the outer wrapper.
    EXPECT_EQ(seen.arguments.dump(), R"({"isNegative":true,"openFrom":2})");
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Pixvane"));
    EXPECT_FALSE(window->isVisible());
    WindowTable::setPageBuilder(EnumWindow::PROMPT_WORD, nullptr);
}
