// AppStartup: the start of one window process, up to its root view.

#include "app/app_startup.h"

#include "app/app_constants.h"
#include "app/app_error_handler.h"
#include "app/entry_page.h"
#include "app/gallery/gallery_window.h"
#include "app/module_startup_services.h"
#include "app/multi_sub_window.h"
#include "app/widget_app_window_manager.h"
#include "app/window_pages.h"
#include "core/console_storage.h"
#include "core/constants.h"
#include "core/error_guard.h"
#include "core/event_bus.h"
#include "core/global_events.h"
#include "core/i18n.h"
#include "core/json_task.h"
#include "core/log_x.h"
#include "core/service_registry.h"
#include "core/sp.h"
#include "core/timer_service.h"
#include "fleet/fleet_endpoint.h"
#include "fleet/fleet_host.h"
#include "fleet/multi_window_launcher.h"
#include "fleet/multi_window_tools.h"
#include "fleet/top_level_window.h"
#include "fleet/window_controller.h"
#include "fleet/window_fleet.h"
#include "fleet/window_table.h"
#include "hotkey/hot_key_tools.h"
#include "net/net_settings.h"
#include "platform/font_families.h"
#include "platform/font_warm_up.h"
#include "platform/process_memory.h"
#include "platform/quit_signals.h"
#include "platform/screen_adapter2.h"
#include "platform/startup_trace.h"
#include "platform/widget_trace.h"
#include "platform/window_adapter.h"
#include "platform/window_lifecyle.h"
#include "ui/pictures/packaged_picture.h"

#include <QApplication>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <cstdio>
#include <set>
#include <stdexcept>

namespace {

void printError(const QString &message)
{
    std::fprintf(stderr, "pixvane: %s\n", message.toLocal8Bit().constData());
}

Json toJson(const QStringList &list)
{
    Json array = Json::array();
    for (const QString &item : list)
        array.push_back(item.toStdString());
    return array;
}

// The window's services in the order they were filed. The entries that link modules to each other
// (the language tables, the window channel's parameters for the request layer, ...) are left out:
// the trace shows the window's own service table.
Json registeredServices()
{
    static const std::set<std::string> windowServices = {
        "SP", "JsxClient", "PSClient", "AbsPlatform", "PlatformManager", "PsEvent", "AccountManager",
        "NetXManager", "AssetsManager", "NetX", "UIX", "ImageLoaderX", "AliLog"};
    Json array = Json::array();
    for (const std::string &name : ServiceRegistry::instance().registrationOrder()) {
        if (windowServices.contains(name))
            array.push_back(name);
    }
    return array;
}

// When main() began and when the application object was ready: the start of the trace, before any
// window step.
struct ProcessMarks {
    double mainMs = 0;
    double applicationMs = 0;
};

ProcessMarks &processMarks()
{
    static ProcessMarks marks;
    return marks;
}

} // namespace

AppStartup::AppStartup(EntryArguments entry, std::unique_ptr<StartupServices> services,
                       std::optional<FleetClient::Settings> hostLink, std::function<void()> fontsReady,
                       QObject *parent)
    : QObject(parent)
    , m_entry(std::move(entry))
    , m_services(std::move(services))
    , m_hostLink(std::move(hostLink))
    , m_fontsReady(std::move(fontsReady))
{
}

AppStartup::~AppStartup()
{
    ErrorGuard::resetHandler();
    if (auto endpoint = WindowFleet::endpoint())
        endpoint->setWindowOps(nullptr);
    delete m_topLevel;
    delete m_window;
    delete m_host;
}

int AppStartup::run(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    EntryArguments entry = EntryArguments::parse(arguments);
    if (entry.mode == EntryArguments::Mode::Invalid) {
        printError(entry.error);
        return 2;
    }
    processMarks().mainMs = StartupTrace::nowMs();
    // Taken while this is the only thread: removing a variable races with every thread that reads
    // the environment, and the warm-ups below start threads for gRPC and fontconfig, which do.
    std::optional<FleetClient::Settings> hostLink;
    if (entry.mode == EntryArguments::Mode::ToolWindow)
        hostLink = FleetClient::takeFromEnvironment();
    auto services = std::make_unique<ModuleStartupServices>();
    services->warmUp(entry.mode == EntryArguments::Mode::ToolWindow);
    FontWarmUp fontWarmUp;
    QApplication app(argc, argv);
    processMarks().applicationMs = StartupTrace::nowMs();
    FontFamilies::install();
    // The first text either kind of window draws is in the program's family. The program's own
    // font is added on the worker, which has the font configuration loaded long before the
    // window's first page; the page waits for it there.
    std::atomic<bool> bundledFont = false;
    fontWarmUp.warmDatabase(QFont(QString::fromLatin1(FontFamilies::regular)), QStringLiteral("0%"),
                            [&bundledFont] { bundledFont = FontFamilies::addBundledFont(); });
    const auto fontsWarmed = qScopeGuard([&fontWarmUp] { fontWarmUp.finish(); });
    QCoreApplication::setOrganizationName(QStringLiteral("Pixvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Pixvane"));
    NetSettings::trustDevelopmentAuthorities();
    AppStartup startup(std::move(entry), std::move(services), std::move(hostLink), [&fontWarmUp, &bundledFont] {
        fontWarmUp.waitForFonts();
        if (!bundledFont)
            LogX::w(QStringLiteral("the program's font is not packaged: texts are drawn from the system's fonts"));
    });
    // Queued: a start that fails before the event loop runs would otherwise call exit() on a loop
    // not yet running, which does nothing, and leave a process without a window running for ever.
    QObject::connect(
        &startup, &AppStartup::failed, &app,
        [](const QString &reason) {
            LogX::e(reason);
            if (!LogX::consolePrinting())
                printError(reason);
            QCoreApplication::exit(1);
        },
        Qt::QueuedConnection);
    QObject::connect(&startup, &AppStartup::ended, &app, &QCoreApplication::quit);
    const QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::received, &app, [](int signalNumber) {
        LogX::i(QStringLiteral("signal %1: the window winds down").arg(signalNumber));
        QCoreApplication::quit();
    });
    startup.start();
    return app.exec();
}

void AppStartup::start()
{
    QPointer<AppStartup> self(this);
    ErrorGuard::spawn("start-up", [self]() -> QCoro::Task<> {
        try {
            auto running = self->main();
            co_await running;
        } catch (...) {
            const QString reason = QStringLiteral("the window could not start: ") + ErrorGuard::describeCurrentException();
            if (self)
                emit self->failed(reason);
        }
    });
}

QCoro::Task<> AppStartup::main()
{
    // Each task is awaited from a named local: GCC 12 mishandles a task awaited inside a condition.
    auto subApp = runSubApp();
    const bool ranSubApp = co_await subApp;
    if (ranSubApp)
        co_return;
    auto debugApp = debugRunSubApp();
    const bool ranDebugApp = co_await debugApp;
    if (ranDebugApp)
        co_return;
    co_await runMainApp();
}

QCoro::Task<bool> AppStartup::runSubApp()
{
    if (m_entry.mode != EntryArguments::Mode::ToolWindow)
        co_return false;
    auto endpoint = FleetEndpoint::create(m_entry.windowId());
    WindowFleet::setEndpoint(endpoint);
    if (m_hostLink) {
        m_client = std::make_shared<FleetClient>(m_entry.windowId(), *m_hostLink);
        endpoint->setTransport(m_client);
    }
    Console::logEnabled(Constants::logConsole());
    ScreenAdapter2::setUiFactor(0.8);
    co_await HotKeyTools::unregisterAll();
    step("unregisterHotkeys");
    co_await initSubApp();
    co_await ScreenAdapter2::initialize(WindowTable::get(m_entry.kind).size);
    step("screen");
    // The main window's answers fill settings that requests read later, nothing the first frame
    // shows: a busy main window must not hold the window back, so they arrive while it shows.
    QPointer<AppStartup> self(this);
    ErrorGuard::spawn("syncDataToSubApp", [self]() -> QCoro::Task<> {
        if (self)
            co_await self->syncDataToSubApp();
    });
    showToolWindow();
    co_return true;
}

QCoro::Task<bool> AppStartup::debugRunSubApp()
{
    if (AppConstants::debugWindowText() == QLatin1String(GalleryWindow::debugWindowName)) {
        if (m_fontsReady)
            m_fontsReady();
        auto opening = GalleryWindow::open();
        co_await opening;
        co_return true;
    }
    const EnumWindow kind = AppConstants::debugWindowName();
    if (kind == EnumWindow::Null)
        co_return false;
    startHost();
    // This runtime shows no window of its own: it lives as long as the window it opened.
    connect(m_host, &FleetHost::allWindowsGone, QCoreApplication::instance(), &QCoreApplication::quit);
    QPointer<AppStartup> self(this);
    ErrorGuard::spawn("developer window", [self, kind]() -> QCoro::Task<> {
        try {
            co_await MultiWindowLauncher::launchMultiWindow(kind);
        } catch (...) {
            if (self)
                emit self->failed(QStringLiteral("the window %1 could not open: ").arg(kind.windowName())
                                  + ErrorGuard::describeCurrentException());
        }
    });
    co_return true;
}

QCoro::Task<> AppStartup::runMainApp()
{
    startHost();
    ScreenAdapter2::setUiFactor(0.8);
    Console::logEnabled(Constants::logConsole());
    // The hot key window asks here which of the user's system-wide combinations another program
    // holds: this window holds them, and its own probe tells its holds from another program's.
    MultiWindowTools::answer(QString::fromLatin1(HotKeyTools::takenCall), HotKeyTools::answerTaken);
    co_await HotKeyTools::unregisterAll();
    step("unregisterHotkeys");
    const QSizeF design(500 * Constants::mainPanelFactor, 960 * Constants::mainPanelFactor);
    co_await ScreenAdapter2::initialize(design);
    step("screen");
    const QSizeF size = co_await ScreenAdapter2::calScaledWindowSize(design, false);
    auto *frame = new QWidget;
    frame->setWindowTitle(QStringLiteral("Pixvane"));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    attachWindow(frame);
    co_await WindowAdapter::setSize(frame, size.height(), size.width());
    step("windowSize");
    co_await initApp();
    auto texts = ServiceRegistry::instance().has<I18N>() ? ServiceRegistry::instance().of<I18N>() : nullptr;
    EntryPage::BallPicture ball;
    if (texts)
        ball = [texts] { return packagedPicture(texts->imgFile(LangImgKey::floating)); };
    if (m_fontsReady)
        m_fontsReady();
    auto *root = new EntryPage(m_services->makeMainContent(), frame, std::make_shared<WidgetAppWindowManager>(frame),
                               std::move(ball));
    layout->addWidget(root);
    step("rootView");
    traceStartup("MainWindow");
    WidgetTrace::watchFirstFrame(root, Json{{"windowId", 0}});
    emit rootViewShown();
    releaseStartupMemory();
}

QCoro::Task<> AppStartup::initApp()
{
    StartupServices &services = *m_services;
    beginServices(QStringLiteral("MainWindow"));
    services.openPluginChannel();
    step("pluginChannel");
    auto eventServer = services.startEventServer();
    const bool serving = co_await eventServer;
    if (!serving)
        throw std::runtime_error("the event service could not start");
    // Each tool window finds the event service through the environment its host gives it.
    if (m_host)
        m_host->addChildEnvironment(services.toolWindowEnvironment());
    step("eventServer");
    services.registerPhotoshopClients();
    step("photoshopClients");
    services.registerPlatform();
    step("platform");
    co_await registerAccountAndNetwork();
    StartupServices *check = m_services.get();
    ErrorGuard::spawn("environment check", [check]() { return check->checkEnvironment(); });
    step("checkEnv");
    co_await services.registerUsageLog();
    step("aliLog");
}

QCoro::Task<> AppStartup::initSubApp()
{
    StartupServices &services = *m_services;
    beginServices(QStringLiteral("SubWindow"));
    services.registerPlatform();
    step("platform");
    services.registerMainWindowEvents();
    step("mainWindowEvents");
    services.registerPhotoshopClients();
    step("photoshopClients");
    co_await registerAccountAndNetwork();
    co_await services.registerUsageLog();
    step("aliLog");
}

void AppStartup::beginServices(const QString &windowName)
{
    StartupServices *services = m_services.get();
    AppErrorHandler::install(windowName, [services](const QString &report) { services->sendErrorReport(report); });
    step("errorHandle");
    services->initRoutes();
    step("initRoutes");
    // A damaged preferences file is moved aside by the store itself, which then starts empty.
    SP::init();
    step("SP.init");
    ServiceRegistry::instance().registerService<SP>([] { return std::make_shared<SP>(); });
    step("registerSP");
}

QCoro::Task<> AppStartup::registerAccountAndNetwork()
{
    StartupServices &services = *m_services;
    services.registerAccount();
    step("account");
    co_await services.loadLanguage();
    step("language");
    co_await services.registerNetXManager();
    step("netXManager");
    co_await services.registerAssets();
    step("assets");
    services.registerOnDemandServices();
    step("onDemandServices");
}

QCoro::Task<> AppStartup::syncDataToSubApp()
{
    QPointer<AppStartup> self(this);
    // Both questions are asked before either answer is awaited: two round trips become one.
    auto cdnDomain = m_services->fetchCdnDomain();
    auto privateHost = m_services->fetchPrivateHost();
    Constants::cdnDomain = co_await cdnDomain;
    Constants::privateHost = co_await privateHost;
    if (self)
        step("syncData");
}

void AppStartup::step(const char *name)
{
    m_steps << QString::fromLatin1(name);
    if (StartupTrace::enabled())
        m_stepTimes.push_back(StartupTrace::nowMs());
}

void AppStartup::startHost()
{
    if (m_host)
        return;
    m_host = new FleetHost;
    if (!m_host->listen())
        throw std::runtime_error("the window host cannot listen");
    auto endpoint = FleetEndpoint::create(0);
    endpoint->setTransport(m_host->localTransport());
    WindowFleet::setEndpoint(endpoint);
    // The tool windows end with the process that hosts them.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, m_host, &FleetHost::closeAll);
    // The window manager hands the focus back to the main window while the closing tool window's
    // process is still ending, so that focus change still saw it open and the frame kept its mask.
    // Once the last one is gone the focus counts again, as if it had just been gained.
    connect(m_host, &FleetHost::windowGone, m_host, [this] {
        if (m_host->openWindowIds().isEmpty() && m_window && m_window->isActiveWindow())
            sendEvent(OnFocusEvent{true});
    });
}

void AppStartup::attachWindow(QWidget *window)
{
    m_window = window;
    m_services->setWindow(window);
    auto endpoint = WindowFleet::endpoint();
    const int windowId = endpoint->windowId();
    m_topLevel = new TopLevelWindow(window, [endpoint, windowId](const QString &name) {
        StartupTrace::record("windowEvent", Json{{"windowId", windowId}, {"name", name.toStdString()}});
        endpoint->deliverWindowEvent(name);
    });
    endpoint->setWindowOps(m_topLevel);
}

void AppStartup::showToolWindow()
{
    WindowPages::registerAll(m_services.get());
    if (m_fontsReady)
        m_fontsReady();
    MultiSubWindow *window = multiWindowEntry(m_entry);
    connect(window, &MultiSubWindow::closed, this, &AppStartup::windDown);
    // The window's own focus, as the main window's: a page that generates tests its engine again
    // whenever the user comes back to it.
    window->installEventFilter(new WindowLifecyle(window, WindowLifecyle::Watch::focusOnly));
    attachWindow(window);
    step("rootView");
    traceStartup("SubWindow");
    WidgetTrace::watchFirstFrame(window, Json{{"windowId", m_entry.windowId()}});
    if (m_client) {
        connect(m_client.get(), &FleetClient::failed, this, [this](const QString &reason) {
            emit failed(QStringLiteral("window %1 has no main window: ").arg(m_entry.windowId()) + reason);
        });
        connect(m_client.get(), &FleetClient::hostLost, this, [this] {
            LogX::i(QStringLiteral("the main window is gone: this window closes"));
            windDown();
        });
        // The main window frames and shows this window once it is connected.
        m_client->connectToHost();
    } else {
        LogX::w(QStringLiteral("not opened by a main window: this window shows on its own"));
        window->show();
    }
    emit rootViewShown();
    releaseStartupMemory();
}

void AppStartup::windDown()
{
    if (m_windingDown)
        return;
    // A long reading of an answer would hold the process's end for as long as it runs.
    JsonTask::stopAll(QStringLiteral("the window closed"));
    if (m_window)
        m_window->deleteLater();
    // Cancelled requests and closed dialogs wake their waiters on later turns of the loop.
    TimerService &timers = TimerService::instance();
    const qint64 deadline = timers.nowMs() + windDownGraceMs;
    m_windingDown = timers.start(10, true, [this, deadline] {
        const int running = ErrorGuard::running();
        if (running > 0 && TimerService::instance().nowMs() < deadline)
            return;
        if (running > 0)
            LogX::w(QStringLiteral("the window ends with %1 coroutines still waiting").arg(running));
        m_windingDown->stop();
        emit ended();
    });
}

MultiSubWindow *AppStartup::multiWindowEntry(const EntryArguments &entry)
{
    const WindowParams row = WindowTable::get(entry.kind);
    return new MultiSubWindow(row.builder(WindowController::fromWindowId(entry.windowId()), entry.route));
}

void AppStartup::releaseStartupMemory()
{
    // Once the window has shown, so that an idle window stays small.
    QTimer::singleShot(200, [] { ProcessMemory::releaseFreed(); });
}

void AppStartup::traceStartup(const char *windowName)
{
    StartupTrace::record("startup", Json{{"window", windowName},
                                         {"windowId", m_entry.windowId()},
                                         {"mainMs", processMarks().mainMs},
                                         {"applicationMs", processMarks().applicationMs},
                                         {"steps", toJson(m_steps)},
                                         {"stepMs", m_stepTimes},
                                         {"services", registeredServices()}});
}

#include "moc_app_startup.cpp"
