// The windows as real processes: the test plays the main window with the real host and starts
// the real pixvane executable as its tool windows, or starts pixvane itself and watches it.
#include "app/fleet_open_windows.h"
#include "app/module_startup_services.h"
#include "backend_for_start.h"
#include "core/app_paths.h"
#include "core/event_bus.h"
#include "core/global_events.h"
#include "core/i18n.h"
#include "core/json_file.h"
#include "core/run_secret.h"
#include "core/sp.h"
#include "engine/stable_diffusion_engine.h"
#include "fleet/enum_window.h"
#include "fleet/fleet_endpoint.h"
#include "fleet/fleet_host.h"
#include "fleet/multi_window_launcher.h"
#include "fleet/multi_window_tools.h"
#include "fleet/process_state.h"
#include "fleet/window_fleet.h"
#include "http_double_server.h"
#include "model/ai_params_entity.h"
#include "model/export_folder.h"
#include "net/assets_cloud_storage.h"
#include "net/secret_store.h"
#include "peers_for_generation.h"
#include "photoshop/event_secret.h"
#include "photoshop/grpc_channel.h"
#include "photoshop/grpc_server.h"
#include "photoshop/i_generation_state_source.h"
#include "photoshop/jsx_client.h"
#include "photoshop/ps_client.h"
#include "photoshop/ps_cmd_entity.h"
#include "photoshop/ps_event_providers.h"
#include "photoshop/ps_event_service.h"
#include "ps_simulator.h"
#include "sd_webui_double.h"
#include "sim_scene.h"
#include "support/gentle_process.h"
#include "support/reserved_port.h"
#include "support/test_support.h"
#include "trace_file.h"
#include "ui/controls/pill_button.h"
#include "ui/controls/valid_hit.h"
#include "ui/dialogs/dialog_overlay.h"
#include "ui/dialogs/switch_lang_dialog.h"
#include "ui/uix.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using TestSupport::runTask;
using TestSupport::waitUntil;

namespace {

const QString pixvane = QStringLiteral(PIXVANE_EXECUTABLE);


std::function<bool(const Json &)> fromProcess(qint64 pid)
{
    return [pid](const Json &record) { return record.value("pid", qint64(0)) == pid; };
}

// A main window process of the real executable, with its own trace.
struct MainWindowRun {
    TraceFile trace;
    GentleProcess process;

    explicit MainWindowRun(const std::vector<std::pair<QString, QString>> &settings = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PIXVANE_TRACE_FILE"), trace.path());
        for (const auto &[name, value] : settings)
            environment.insert(name, value);
        process.setProcessEnvironment(environment);
        process.start(pixvane, {});
    }
    bool painted() { return trace.waitFor("firstFrame", fromProcess(process.processId())).has_value(); }
};

// A process's environment as it was given at its start.
QProcessEnvironment startEnvironmentOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/environ").arg(pid));
    QProcessEnvironment environment;
    if (!file.open(QIODevice::ReadOnly))
        return environment;
    for (const QByteArray &entry : file.readAll().split('\0')) {
        const qsizetype equals = entry.indexOf('=');
        if (equals > 0)
            environment.insert(QString::fromLocal8Bit(entry.left(equals)), QString::fromLocal8Bit(entry.mid(equals + 1)));
    }
    return environment;
}

// The test process as the main window: the real host starting the real executable.
struct MainWindowProcess {
    TraceFile trace;
    std::unique_ptr<FleetHost> host = std::make_unique<FleetHost>();
    std::vector<OnMultiWindowEvent> calls;
    Subscription subscription;

    MainWindowProcess()
    {
        trace.useForChildren();
        host->setProgram(pixvane);
        EXPECT_TRUE(host->listen());
        auto endpoint = FleetEndpoint::create(0);
        endpoint->setTransport(host->localTransport());
        WindowFleet::setEndpoint(endpoint);
        MultiWindowTools::installBusHandler();
        subscription = registerGlobalEvent<OnMultiWindowEvent>([this](const OnMultiWindowEvent &e) { calls.push_back(e); });
    }
    ~MainWindowProcess()
    {
        subscription.cancel();
        WindowFleet::setEndpoint(nullptr);
    }

    void launch(const EnumWindow &kind, Json args = nullptr)
    {
        runTask(MultiWindowLauncher::launchMultiWindow(kind, std::move(args)), 20000);
    }
    // Has the driver of window `windowId` carry out a step that ends the window: no answer comes.
    void order(int windowId, Json step)
    {
        step["windowId"] = windowId;
        runTask(WindowFleet::invokeMethod(windowId, QStringLiteral("drive"), step), 20000);
    }

    // Has the driver carry out a step; answers what the window holds after it.
    Json drive(int windowId, Json step, int timeoutMs = 25000)
    {
        const std::size_t before = calls.size();
        const std::string name = step["step"];
        order(windowId, step);
        std::optional<Json> answer;
        waitUntil([&] {
            for (std::size_t i = before; i < calls.size(); ++i) {
                const OnMultiWindowEvent &call = calls[i];
                if (call.method == QLatin1String("driven") && call.fromWindowId == windowId && call.arguments
                    && call.arguments->value("step", "") == name)
                    answer = *call.arguments;
            }
            return answer.has_value();
        }, timeoutMs);
        return answer.value_or(Json());
    }

    // The window shows its screen (its first "report" answer that says so).
    bool shown(int windowId)
    {
        return waitUntil([&] { return drive(windowId, Json{{"step", "report"}}).value("inited", false); }, 30000);
    }

    bool received(const char *method, int from)
    {
        return waitUntil([&] {
            for (const auto &call : calls) {
                if (call.method == QLatin1String(method) && call.fromWindowId == from)
                    return true;
            }
            return false;
        });
    }
};

} // namespace

TEST(WindowProcesses, toolWindow_startsWithItsArguments_showsThem_andGreetsTheMainWindow)
{
    MainWindowProcess main;
    const Json args{{"img", "/tmp/export/1700000000000/ori.png"},
                    {"params", {{"dir", "/tmp/export/1700000000000/"}}},
                    {"psConfig", {{"left", 10}, {"top", 20.5}}}};
    main.launch(EnumWindow::ART_MERGE, args);
    const qint64 child = main.host->processIdOf(40);
    ASSERT_GT(child, 0);

    const auto page = main.trace.waitFor("page", fromProcess(child));
    ASSERT_TRUE(page);
    EXPECT_EQ((*page)["kind"], "ART_MERGE");
    EXPECT_EQ((*page)["img"], args["img"]);

    const auto startup = main.trace.waitFor("startup", fromProcess(child));
    ASSERT_TRUE(startup);
    EXPECT_EQ((*startup)["services"],
              Json::array({"SP", "AbsPlatform", "PlatformManager", "PsEvent", "JsxClient", "PSClient", "AccountManager",
                           "NetXManager", "AssetsManager", "NetX", "UIX", "ImageLoaderX", "AliLog"}));
    EXPECT_TRUE(main.trace.waitFor("firstFrame", fromProcess(child)));
    EXPECT_TRUE(main.received("disable_main_control", 40));
}

// The main window asks for any free event port (the test main sets 0) and makes the run's secret;
// its host hands both to the tool window, and its own environment, which gRPC's threads read,
// is never written.
TEST(WindowProcesses, toolWindow_getsTheEventPortAndSecretTheMainWindowChose_whoseOwnEnvironmentStaysAsItWas)
{
    ASSERT_EQ(qgetenv("PIXVANE_EVENT_PORT"), "0");
    MainWindowProcess main;
    ModuleStartupServices services;
    ASSERT_TRUE(runTask(services.startEventServer()));
    main.host->addChildEnvironment(services.toolWindowEnvironment());
    main.launch(EnumWindow::CROP_IMG);
    const qint64 child = main.host->processIdOf(60);
    ASSERT_GT(child, 0);

    const QProcessEnvironment given = startEnvironmentOf(child);
    const int port = given.value(QStringLiteral("PIXVANE_EVENT_PORT")).toInt();
    ASSERT_GT(port, 0);
    QTcpSocket eventService;
    eventService.connectToHost(QHostAddress::LocalHost, quint16(port));
    EXPECT_TRUE(waitUntil([&] { return eventService.state() == QAbstractSocket::ConnectedState; }));
    const QString secret = given.value(QStringLiteral("PIXVANE_EVENT_SECRET"));
    EXPECT_EQ(secret.size(), 64);
    EXPECT_EQ(secret.toStdString(), services.toolWindowEnvironment().value(QStringLiteral("PIXVANE_EVENT_SECRET")).toStdString());

    EXPECT_EQ(qgetenv("PIXVANE_EVENT_PORT").toStdString(), "0");
    EXPECT_FALSE(qEnvironmentVariableIsSet("PIXVANE_EVENT_SECRET"));
}

TEST(WindowProcesses, callsBetweenMainAndToolWindow_arriveWithTheCallersId)
{
    MainWindowProcess main;
    main.launch(EnumWindow::PROMPT_WORD, Json{{"isNegative", false}, {"openFrom", 1}});
    const qint64 child = main.host->processIdOf(50);
    EXPECT_TRUE(main.received("disable_main_control", 50));

    runTask(WindowFleet::invokeMethod(50, QStringLiteral("change_lang"), Json{{"windowId", 50}, {"lang", "en_US"}}));
    const auto call = main.trace.waitFor("windowCall", [child](const Json &r) {
        return r.value("pid", qint64(0)) == child && r.value("method", "") == "change_lang";
    });
    ASSERT_TRUE(call);
    EXPECT_EQ((*call)["from"], 0);
    EXPECT_EQ((*call)["arguments"].dump(), R"({"windowId":50,"lang":"en_US"})");
}

// The main window's language dialog, confirmed with English: the open prompt words window gets
// "change_lang" and shows its texts in English.
TEST(WindowProcesses, languageDialogConfirmed_reachesTheOpenToolWindow_whichReloadsItsTexts)
{
    MainWindowProcess main;
    main.launch(EnumWindow::PROMPT_WORD, Json{{"isNegative", false}, {"openFrom", 1}});
    const qint64 child = main.host->processIdOf(50);
    ASSERT_TRUE(main.received("disable_main_control", 50));
    ASSERT_TRUE(main.trace.waitFor("promptWords", [child](const Json &r) {
        return r.value("pid", qint64(0)) == child && r.value("lang", "") == "zh_CN" && r.value("inited", false);
    }));

    SP::init();
    auto texts = std::make_shared<I18N>(std::make_shared<SP>());
    texts->initCurrentLang();
    runTask(texts->LoadLangCfg());
    QWidget window;
    window.resize(800, 600);
    window.show();
    auto uix = std::make_shared<UIX>([&window] { return &window; }, texts);
    const QPointer<DialogOverlay> overlay = SwitchLangDialog::open(texts, uix);
    auto *dialog = qobject_cast<SwitchLangDialog *>(overlay->view());
    for (QWidget *tap : {dialog->row(Lang::en_US), static_cast<QWidget *>(dialog->confirmButton())}) {
        ValidHit::resetForTests();
        QTest::mouseClick(tap, Qt::LeftButton, {}, tap->rect().center());
    }

    const auto english = main.trace.waitFor("promptWords", [child](const Json &r) {
        return r.value("pid", qint64(0)) == child && r.value("lang", "") == "en_US";
    });
    ASSERT_TRUE(english);
    EXPECT_EQ((*english)["title"], "Prompt words");
    EXPECT_TRUE(waitUntil([&] { return overlay.isNull() || overlay->isClosed(); }));
    uix.reset();
    SP::closeForTests();
    ValidHit::resetForTests();
}

TEST(WindowProcesses, secondLaunchOfAnOpenKind_focusesIt_andStartsNoSecondProcess)
{
    MainWindowProcess main;
    QSignalSpy started(main.host.get(), &FleetHost::windowStarted);
    main.launch(EnumWindow::CROP_IMG);
    const qint64 child = main.host->processIdOf(60);
    main.launch(EnumWindow::CROP_IMG);
    const auto focus = main.trace.waitFor("windowCall", [child](const Json &r) {
        return r.value("pid", qint64(0)) == child && r.value("method", "") == "sub_window_focus";
    });
    ASSERT_TRUE(focus);
    EXPECT_EQ((*focus)["from"], 0);
    EXPECT_EQ((*focus)["arguments"].dump(), R"({"windowId":60})");
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(main.host->openWindowIds(), QList<int>{60});
    EXPECT_EQ(main.host->processIdOf(60), child);
}

TEST(WindowProcesses, toolWindowWithoutTheToken_isRefused_andEndsWithAMessage)
{
    MainWindowProcess main;
    QProcess intruder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PIXVANE_FLEET_SERVER"), main.host->serverName());
    environment.insert(QStringLiteral("PIXVANE_FLEET_TOKEN"), QStringLiteral("guessed"));
    intruder.setProcessEnvironment(environment);
    intruder.start(pixvane, {QStringLiteral("multi_window"), QStringLiteral("60"), QString()});
    // The host answers on this process's event loop: wait without blocking it.
    ASSERT_TRUE(waitUntil([&] { return intruder.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(intruder.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(intruder.exitCode(), 0);
    EXPECT_TRUE(intruder.readAllStandardError().contains("has no main window"));
    EXPECT_TRUE(main.host->openWindowIds().isEmpty());
}

TEST(WindowProcesses, killingTheMainProcess_endsItsToolWindows)
{
    TraceFile trace;
    GentleProcess mainWindow;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PIXVANE_TRACE_FILE"), trace.path());
    environment.insert(QStringLiteral("PIXVANE_DEBUG_WINDOW"), QStringLiteral("HOTKEY"));
    environment.insert(QStringLiteral("USER"), QStringLiteral("pixvanetest"));
    mainWindow.setProcessEnvironment(environment);
    mainWindow.start(pixvane, {});
    ASSERT_TRUE(mainWindow.waitForStarted());
    const qint64 mainPid = mainWindow.processId();
    const auto page = trace.waitFor("hotkeyWindow", [mainPid](const Json &r) { return r.value("pid", qint64(0)) != mainPid; });
    ASSERT_TRUE(page);
    EXPECT_EQ((*page)["windowId"], 70);
    const qint64 child = (*page)["pid"].get<qint64>();
    EXPECT_FALSE(processEnded(child));
    mainWindow.kill();
    ASSERT_TRUE(mainWindow.waitForFinished());
    // Killed, the host could not remove its socket: nothing else will.
    QFile::remove(QDir::tempPath() + QStringLiteral("/pixvane-fleet-pixvanetest-%1").arg(mainPid));
    EXPECT_TRUE(waitUntil([&] { return processEnded(child); }, 15000));
}

TEST(WindowProcesses, mainWindow_registersItsServicesInOrder_andPaints)
{
    TraceFile trace;
    GentleProcess mainWindow;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PIXVANE_TRACE_FILE"), trace.path());
    mainWindow.setProcessEnvironment(environment);
    mainWindow.start(pixvane, {});
    ASSERT_TRUE(mainWindow.waitForStarted());
    const auto startup = trace.waitFor("startup", fromProcess(mainWindow.processId()));
    ASSERT_TRUE(startup);
    EXPECT_EQ((*startup)["window"], "MainWindow");
    EXPECT_EQ((*startup)["services"],
              Json::array({"SP", "JsxClient", "PSClient", "AbsPlatform", "PlatformManager", "AccountManager", "NetXManager",
                           "AssetsManager", "NetX", "UIX", "ImageLoaderX", "AliLog"}));
    // The window is sized and hot keys dropped before the services; the root view comes last.
    const Json steps = (*startup)["steps"];
    EXPECT_EQ(steps.front(), "unregisterHotkeys");
    EXPECT_EQ(steps[2], "windowSize");
    EXPECT_EQ(steps[3], "errorHandle");
    EXPECT_EQ(steps.back(), "rootView");
    EXPECT_TRUE(trace.waitFor("firstFrame", fromProcess(mainWindow.processId())));
    mainWindow.end();
}

TEST(WindowProcesses, malformedToolWindowCommandLines_endWithAMessageAndAFailureCode)
{
    const std::vector<QStringList> commandLines{
        {"multi_window"}, {"multi_window", "60"}, {"multi_window", "33", "{}"}, {"multi_window", "60", "{\"windowName\":"}};
    for (const QStringList &args : commandLines) {
        QProcess process;
        process.start(pixvane, args);
        ASSERT_TRUE(process.waitForFinished(20000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << args.join(' ').toStdString();
        EXPECT_EQ(process.exitCode(), 2) << args.join(' ').toStdString();
        const QByteArray message = process.readAllStandardError();
        EXPECT_TRUE(message.startsWith("pixvane: ") && message.size() > 20) << message.toStdString();
    }
}

// The plug-in sends its events to one port, so one Pixvane runs per user. A second one says so and
// ends, instead of living on without a window.
TEST(WindowProcesses, secondMainWindowOnTheSamePort_endsWithCode1AndSaysAnotherIsRunning)
{
    ReservedPort reserved;
    const QString port = QString::number(reserved.release());
    MainWindowRun first({{QStringLiteral("PIXVANE_EVENT_PORT"), port}});
    ASSERT_TRUE(first.painted());

    MainWindowRun second({{QStringLiteral("PIXVANE_EVENT_PORT"), port}});
    ASSERT_TRUE(second.process.waitForFinished(20000));
    EXPECT_EQ(second.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process.exitCode(), 1);
    const QByteArray message = second.process.readAllStandardError();
    EXPECT_TRUE(message.contains("another Pixvane is running") && message.contains(port.toLatin1()))
        << message.toStdString();
    EXPECT_EQ(first.process.state(), QProcess::Running);
}

TEST(WindowProcesses, mainWindowAskedToEnd_windsDownAndRemovesItsHostSocket)
{
    MainWindowRun main({{QStringLiteral("USER"), QStringLiteral("pixvanetest")}});
    ASSERT_TRUE(main.painted());
    const QString socket = QDir::tempPath() + QStringLiteral("/pixvane-fleet-pixvanetest-%1").arg(main.process.processId());
    ASSERT_TRUE(QFileInfo::exists(socket)) << socket.toStdString();

    main.process.terminate();
    ASSERT_TRUE(main.process.waitForFinished(10000));
    EXPECT_EQ(main.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(main.process.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(socket));
}

namespace {

std::function<bool(const Json &)> route(qint64 pid, const char *name)
{
    return [pid, name](const Json &r) { return r.value("pid", qint64(0)) == pid && r.value("name", "") == name; };
}

} // namespace

TEST(MainWindowStart, withoutAStoredToken_opensTheLoginPage_withoutALogInRequest)
{
    BackendForStart peers;
    MainWindowRun main(peers.settings());
    const qint64 pid = main.process.processId();
    ASSERT_TRUE(main.trace.waitFor("route", route(pid, "splash")));
    ASSERT_TRUE(main.trace.waitFor("route", route(pid, "login"), 20000));
    EXPECT_TRUE(peers.sentUsageEvent(QStringLiteral("app_entry"), QString()));
    EXPECT_TRUE(peers.backend->requests(QStringLiteral("api/user/login")).isEmpty());
    EXPECT_FALSE(main.trace.waitFor("route", route(pid, "index"), 300));
}

TEST(MainWindowStart, refusedToken_opensTheLoginPage_andSendsTheRefusal)
{
    BackendForStart peers;
    BackendForStart::storeToken(QStringLiteral("revoked-token-4d2e"));
    MainWindowRun main(peers.settings());
    const qint64 pid = main.process.processId();
    ASSERT_TRUE(main.trace.waitFor("route", route(pid, "login"), 20000));
    ASSERT_EQ(peers.backend->requests(QStringLiteral("api/user/login")).size(), 1);
    EXPECT_TRUE(peers.sentUsageEvent(QStringLiteral("auth"), QStringLiteral("fail-登录已过期")));
    EXPECT_FALSE(main.trace.waitFor("route", route(pid, "index"), 300));
}

TEST(MainWindowStart, goodToken_opensTheMainPage_andStoresTheLoginData_theTokenInTheSecretStoreOnly)
{
    BackendForStart peers;
    const BackendDouble::User user = BackendDouble::demoUser();
    BackendForStart::storeToken(user.token);
    MainWindowRun main(peers.settings());
    const qint64 pid = main.process.processId();
    ASSERT_TRUE(main.trace.waitFor("route", route(pid, "index"), 20000));
    EXPECT_TRUE(peers.sentUsageEvent(QStringLiteral("auth"), QStringLiteral("suc")));

    const Json preferences = JsonFile::read(AppPaths::preferencesFile()).value;
    ASSERT_TRUE(preferences.contains("login_entity")) << preferences.dump();
    const QString stored = QString::fromStdString(preferences.dump());
    const QString token = peers.backend->loginData(user).value("userInfo", Json::object()).value("token", "").c_str();
    ASSERT_FALSE(token.isEmpty());
    EXPECT_FALSE(stored.contains(token));
    EXPECT_EQ(SecretStore::platformDefault()->read(QString::fromLatin1(SecretStore::loginTokenKey)).value_or(QString()), token);
}

// The engine list yields no engine: its only entry is a private engine's (this program keeps none
// and takes it out) under the cloud trial engine's id (so the start adds no trial engine). The
// frame shows its no-engine screen in place of the pages. The default Photoshop is looked for 2 s
// after the frame came up.
TEST(MainWindowStart, withoutAnEngine_theFrameShowsTheNoEngineScreen_andTheDefaultPhotoshopIsCheckedTwoSecondsLater)
{
    BackendForStart peers;
    BackendForStart::storeToken(BackendDouble::demoUser().token);
    const QString usr = AppPaths::applicationSupportDir() + QStringLiteral("/Usr");
    ASSERT_TRUE(QDir().mkpath(usr));
    const Json list{{"list", Json::array({Json{{"id", "-9"}, {"engine", "private"}, {"name", nullptr}, {"curUse", true},
                                               {"stableDiffusionCfg", {{"host", ""}}}}})}};
    ASSERT_TRUE(JsonFile::writeAtomic(usr + QStringLiteral("/ai_cfg.json"), QByteArray::fromStdString(list.dump())));
    MainWindowRun main(peers.settings());
    const qint64 pid = main.process.processId();
    const auto frame = main.trace.waitFor("mainFrame", [pid](const Json &r) {
        return r.value("pid", qint64(0)) == pid && r.value("inited", false);
    }, 20000);
    ASSERT_TRUE(frame);
    EXPECT_EQ((*frame)["hasConnCfg"], false);
    EXPECT_EQ((*frame)["noEngineShown"], true);
    EXPECT_FALSE((*frame)["controls"]["connectEngine"].is_null());
    EXPECT_TRUE((*frame)["controls"]["nav0"].is_null());

    // Measured from the route's opening, which comes before the frame starts its timer (a coarse
    // timer may fire a little early).
    const auto opened = main.trace.waitFor("route", route(pid, "index"));
    ASSERT_TRUE(opened);
    const auto check = main.trace.waitFor("defaultPhotoshopCheck", [pid](const Json &r) {
        return r.value("pid", qint64(0)) == pid;
    }, 10000);
    ASSERT_TRUE(check);
    EXPECT_GE((*check)["ms"].get<double>() - (*opened)["ms"].get<double>(), 1900.0);
}

// The settings window as its own process, with a user at its keyboard: the installation typed into
// its dialog lands in the list file, and the main window's mask request comes with the window,
// whose end the main window's host then sees.
TEST(WindowProcesses, photoshopSettingsWindow_addsAnInstallationThroughItsDialog_andTheMainWindowSeesItComeAndGo)
{
    QTemporaryDir programs;
    const QString photoshop = programs.filePath(QStringLiteral("ps-sim"));
    {
        QFile file(photoshop);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    }
    qputenv("PIXVANE_DRIVE_PS_PATH", photoshop.toUtf8());
    MainWindowProcess main;
    main.host->setProgram(QStringLiteral(PS_SETTING_DRIVER));
    main.launch(EnumWindow::PS_SETTING);
    qunsetenv("PIXVANE_DRIVE_PS_PATH");
    ASSERT_GT(main.host->processIdOf(30), 0);
    EXPECT_TRUE(main.received("disable_main_control", 30));

    const QString listFile = AppPaths::applicationSupportDir() + QStringLiteral("/Usr/photoshop_setting_config.json");
    ASSERT_TRUE(waitUntil([&] { return JsonFile::read(listFile).status == JsonFile::ReadStatus::Ok; }, 20000));
    const Json saved = JsonFile::read(listFile).value;
    ASSERT_EQ(saved["photoshops"].size(), 1u);
    EXPECT_EQ(saved["photoshops"][0]["path"], photoshop.toStdString());
    EXPECT_EQ(saved["photoshops"][0]["name"], "Driven");
    EXPECT_EQ(saved["current_index"], 0);

    // The driver closes the window from its title bar: the main window has no tool window left.
    EXPECT_TRUE(waitUntil([&] { return main.host->openWindowIds().isEmpty(); }, 20000));
}

namespace {

// The main window's event service as the test process hosts it for its tool windows: whether it
// generates (as the test sets it) and the close of an open window, as the real one answers them.
struct MainWindowEvents {
    struct Generation : IGenerationStateSource {
        bool generating = false;
        bool isGenerating() const override { return generating; }
        QString currentAIOperate() const override { return QStringLiteral("text_to_pic"); }
    };

    std::shared_ptr<Generation> generation = std::make_shared<Generation>();
    GrpcServer server;

    explicit MainWindowEvents(FleetHost &host)
    {
        auto providers = std::make_shared<PsEventProviders>();
        providers->generationState = generation;
        providers->openWindows = std::make_shared<FleetOpenWindows>(WindowFleet::endpoint());
        const QByteArray secret = RunSecret::make();
        EXPECT_TRUE(server.start({std::make_shared<PsEventService>(0, secret, providers)}, QStringLiteral("127.0.0.1"), 0));
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PIXVANE_EVENT_PORT"), QString::number(server.port()));
        environment.insert(QString::fromLatin1(EventSecret::environmentVariable), QString::fromLatin1(secret));
        host.addChildEnvironment(environment);
    }
    ~MainWindowEvents() { server.shutdown(); }
};

// The advanced settings window as its own process, played by its driver, with the current engine
// a Stable Diffusion service (the double) whose configuration file holds the settings.
struct SdAdvanceWindowRun {
    static constexpr int windowId = 20;

    HttpDoubleServer sdServer;
    SdWebuiDouble sd{sdServer};
    MainWindowProcess main;
    MainWindowEvents events{*main.host};
    QString engineFile = AppPaths::applicationSupportDir() + QStringLiteral("/Usr/stable_diffusion_4711.json");

    SdAdvanceWindowRun()
    {
        EXPECT_TRUE(sdServer.listen());
        writeWebServiceEngine(sdServer, engineFile);
        main.host->setProgram(QStringLiteral(SD_ADVANCE_DRIVER));
    }

    Json stored() const { return JsonFile::read(engineFile).value; }

    // How many times the window said "advanced_changed" to the main window.
    int advancedChanged() const
    {
        return int(std::count_if(main.calls.begin(), main.calls.end(), [](const OnMultiWindowEvent &call) {
            return call.method == QLatin1String("advanced_changed") && call.fromWindowId == windowId;
        }));
    }

    void order(Json step) { main.order(windowId, std::move(step)); }
    Json drive(Json step) { return main.drive(windowId, std::move(step)); }
    bool shown() { return main.shown(windowId); }
};

qsizetype optionPosts(const SdWebuiDouble &sd)
{
    const QList<RecordedRequest> requests = sd.requests(QStringLiteral("/sdapi/v1/options"));
    return std::count_if(requests.begin(), requests.end(), [](const RecordedRequest &r) { return r.method == "POST"; });
}

} // namespace

// The advanced settings window edits one operation's settings: each edit reaches the main window,
// a model pick switches the service's model unless the main window generates and is rolled back
// when the service refuses, and the close icon saves what the window shows without undoing what
// another window saved meanwhile.
TEST(WindowProcesses, sdAdvanceWindow_editsAndSavesTheOperationsSettings_overAnotherWindowsSave)
{
    SdAdvanceWindowRun run;
    run.main.launch(EnumWindow::AI_SD_ADVANCE, Json{{"currentOperate", "text_to_pic"}});
    ASSERT_GT(run.main.host->processIdOf(20), 0);
    EXPECT_TRUE(run.main.received("disable_main_control", 20));
    EXPECT_TRUE(run.main.received("multi_window_onfocus", 20)) << "the window was focused when it opened";
    ASSERT_TRUE(run.shown());

    Json now = run.drive(Json{{"step", "slide"}, {"input", "sampling_step"}, {"stop", 150}});
    EXPECT_EQ(now["steps"], 150);
    EXPECT_EQ(now["stepsText"], "150");
    EXPECT_TRUE(waitUntil([&] { return run.advancedChanged() == 1; }));

    now = run.drive(Json{{"step", "type"}, {"input", "sampling_step"}, {"text", "200"}});
    EXPECT_EQ(now["toast"], "请输入1~150范围的数");
    EXPECT_EQ(now["steps"], 150);
    EXPECT_EQ(now["stepsText"], "200");

    now = run.drive(Json{{"step", "pick_model"}, {"model", "anything-v5-PrtRE"}});
    EXPECT_EQ(now["toast"], "模型切换成功");
    EXPECT_TRUE(QString::fromStdString(run.sd.currentModel()).startsWith("anything-v5-PrtRE.safetensors"));
    EXPECT_EQ(now["modelShown"], "anything-v5-PrtRE");

    const int announced = run.advancedChanged();
    run.events.generation->generating = true;
    now = run.drive(Json{{"step", "pick_model"}, {"model", "sdxl_juggernautXL_v9"}});
    EXPECT_EQ(now["toast"], "当前AI正在生成中，请稍后再切换模型");
    EXPECT_EQ(optionPosts(run.sd), 1);
    EXPECT_EQ(now["modelShown"], "anything-v5-PrtRE");

    run.events.generation->generating = false;
    run.sd.setFreezeSettings(true);
    now = run.drive(Json{{"step", "pick_model"}, {"model", "sdxl_juggernautXL_v9"}});
    EXPECT_EQ(now["toast"], "模型切换失败");
    EXPECT_EQ(now["model"], "anything-v5-PrtRE");
    EXPECT_EQ(now["modelShown"], "anything-v5-PrtRE");
    EXPECT_EQ(run.advancedChanged(), announced) << "neither a refused nor a failed switch is announced";

    // A call meant for another window changes nothing here.
    const qsizetype tests = run.sd.requests(QStringLiteral("/sdapi/v1/sd-models")).size();
    runTask(WindowFleet::invokeMethod(20, QStringLiteral("advanced_changed"), Json{{"windowId", 10}}), 20000);
    now = run.drive(Json{{"step", "report"}});
    EXPECT_EQ(now["steps"], 150);
    EXPECT_EQ(run.sd.requests(QStringLiteral("/sdapi/v1/sd-models")).size(), tests);

    // Meanwhile the art fusion window saved its strength.
    StableDiffusionEngine fusion(AIEngineItemEntity::newDefEntity(false, QStringLiteral("stable_diffusion"), QStringLiteral("4711")),
                                 AIEngineContext{QFileInfo(run.engineFile).absolutePath(), std::make_shared<AssetsCloudStorage>(), nullptr});
    AdvanceCfgMap strengths = runTask(fusion.loadConfig())->advanceds;
    strengths["art_fusion"].style_strength = 0.5;
    ASSERT_TRUE(runTask(fusion.setAdvanced(strengths)));

    run.order(Json{{"step", "close_icon"}});
    EXPECT_TRUE(waitUntil([&] { return run.main.host->openWindowIds().isEmpty(); }, 20000));
    const Json saved = run.stored();
    EXPECT_EQ(saved["advanceds"]["text_to_pic"]["sampling_step"], 150);
    EXPECT_EQ(saved["advanceds"]["text_to_pic"]["model"], "anything-v5-PrtRE");
    EXPECT_EQ(saved["advanceds"]["art_fusion"]["style_strength"], 0.5) << "the other window's save stays";
}

// Closed with Esc, its close-dialog hot key pressed in the window, the window asks the main window
// and saves nothing.
TEST(WindowProcesses, sdAdvanceWindow_closedByTheHotkey_leavesTheConfigurationFileAsItWas)
{
    SdAdvanceWindowRun run;
    run.main.launch(EnumWindow::AI_SD_ADVANCE, Json{{"currentOperate", "repaint"}});
    ASSERT_TRUE(run.shown());
    const Json before = run.stored();
    EXPECT_EQ(run.drive(Json{{"step", "slide"}, {"input", "sampling_step"}, {"stop", 150}})["steps"], 150);

    run.order(Json{{"step", "close_hotkey"}});
    EXPECT_TRUE(waitUntil([&] { return run.main.host->openWindowIds().isEmpty(); }, 20000));
    EXPECT_EQ(run.stored(), before);
}

namespace {

// The crop and expand window as its own process, played by its driver: the plug-in simulator's
// document exported for an expand as the main panel exports it, the web service double as the
// engine, the test process as the main window.
struct CropWindowRun {
    static constexpr int windowId = 60;

    HttpDoubleServer sdServer;
    SdWebuiDouble sd{sdServer};
    std::unique_ptr<PsSimulator> photoshop;
    std::shared_ptr<PSClient> ps;
    MainWindowProcess main;
    MainWindowEvents events{*main.host};
    QString engineFile = AppPaths::applicationSupportDir() + QStringLiteral("/Usr/stable_diffusion_4711.json");

    CropWindowRun()
    {
        EXPECT_TRUE(sdServer.listen());
        writeWebServiceEngine(sdServer, engineFile);
        PsSimulator::Options options;
        options.delayMs = 0;
        // A 900 x 700 picture whose selection lies near its left edge: a frame widened to the left
        // reaches past the canvas.
        options.scene = SimScene::single({900, 700}, QRect(20, 100, 700, 500));
        photoshop = std::make_unique<PsSimulator>(options);
        EXPECT_TRUE(photoshop->start(0));
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PIXVANE_PS_PORT"), QString::number(photoshop->port()));
        main.host->addChildEnvironment(environment);
        ps = std::make_shared<PSClient>(nullptr, nullptr,
                                        std::make_shared<JsxClient>(NewGrpcChannel(QStringLiteral("127.0.0.1"), photoshop->port())));
        main.host->setProgram(QStringLiteral(CROP_IMAGE_DRIVER));
    }

    // The selection exported into a new folder, as the main panel does before it opens the window.
    Json exported()
    {
        AIParamsEntity entity;
        entity.operateKey = AIOperateKey::expand_pic;
        entity.pid = ExportFolder::newGenerationId(QString());
        const Params params = Params::forGeneration(entity, ExportFolder::getOutputFolder(entity.pid));
        PSCmdEntity cmd;
        cmd.cmd = EnumPSCmd::getImage;
        cmd.params = params;
        const PSClient::Outcome outcome = runTask(ps->doCommand(cmd), 30000);
        EXPECT_TRUE(outcome.response && outcome.response->code == 1);
        const ExportFolder::ConfigRead read = ExportFolder::getPSConfig(params.outputFolder + params.config_file_name);
        return Json{{"img", (params.outputFolder + params.origin_file_name).toStdString()},
                    {"params", params.toJson()},
                    {"psConfig", read.config.value_or(PSConfig()).toJson()}};
    }

    Json drive(Json step, int timeoutMs = 25000) { return main.drive(windowId, std::move(step), timeoutMs); }

    Json history() const
    {
        return JsonFile::read(AppPaths::applicationSupportDir() + QStringLiteral("/Usr/extends_history.json")).value;
    }
};

QRectF rectOf(const Json &numbers)
{
    return QRectF(numbers[0].get<double>(), numbers[1].get<double>(), numbers[2].get<double>(), numbers[3].get<double>());
}

QMap<QString, QByteArray> folderContent(const QString &folder)
{
    QMap<QString, QByteArray> content;
    for (const QString &name : QDir(folder).entryList(QDir::Files, QDir::Name)) {
        QFile file(folder + name);
        file.open(QIODevice::ReadOnly);
        content.insert(name, file.readAll());
    }
    return content;
}

} // namespace

// Opened on a real export: with the frame untouched it generates nothing; a handle dragged, the
// engine gets the expand size and the three pictures, the result heads the history, a second
// generation works in a new folder, and the insert grows the document and lays the result exactly
// over the frame, then gets out of the way.
TEST(WindowProcesses, cropWindow_expandsAPictureAndPlacesTheResultOverItsFrame)
{
    CropWindowRun run;
    run.main.launch(EnumWindow::CROP_IMG, run.exported());
    ASSERT_GT(run.main.host->processIdOf(CropWindowRun::windowId), 0);
    EXPECT_TRUE(run.main.received("disable_main_control", CropWindowRun::windowId));
    ASSERT_TRUE(run.main.shown(CropWindowRun::windowId));
    ASSERT_TRUE(waitUntil([&] { return run.drive(Json{{"step", "report"}}).value("connected", false); }, 30000));

    // Nothing to fill: the hint, and nothing sent.
    Json now = run.drive(Json{{"step", "generate_idle"}});
    EXPECT_EQ(now["dialogs"], 1);
    EXPECT_TRUE(run.sd.requests(QStringLiteral("/sdapi/v1/txt2img")).isEmpty());

    run.drive(Json{{"step", "drag"}, {"by", 160}});
    now = run.drive(Json{{"step", "drag"}, {"by", 40}, {"anchor", "left"}});
    // For looking at the window: PIXVANE_SHOTS names a folder for its pictures.
    if (const QString shots = qEnvironmentVariable("PIXVANE_SHOTS"); !shots.isEmpty()) {
        run.drive(Json{{"step", "grab"}, {"path", (shots + "/crop_window.png").toStdString()}});
        run.drive(Json{{"step", "grab"}, {"path", (shots + "/crop_advanced.png").toStdString()}, {"advanced", true}});
    }
    const QRectF frame = rectOf(now["frame"]);
    const QRectF picture = rectOf(now["picture"]);
    ASSERT_GT(frame.width(), picture.width());
    now = run.drive(Json{{"step", "generate"}}, 60000);
    ASSERT_EQ(now["generation"], "EnumAIState.PushImage") << now.dump();
    const QString first = QString::fromStdString(now["folder"].get<std::string>());
    const PSConfig config = ExportFolder::getPSConfig(first + ExportFolder::configFile).config.value_or(PSConfig());
    const QList<Json> bodies = run.sd.bodies(QStringLiteral("/sdapi/v1/txt2img"));
    ASSERT_EQ(bodies.size(), 1);
    ASSERT_EQ(config.size_expend.size(), 2);
    EXPECT_EQ(bodies[0]["width"], qRound(config.size_expend[0]));
    EXPECT_EQ(bodies[0]["height"], qRound(config.size_expend[1]));
    EXPECT_EQ(bodies[0]["alwayson_scripts"]["controlnet"]["args"].size(), 2u);
    int pictures = 0;
    for (const Json &unit : bodies[0]["alwayson_scripts"]["controlnet"]["args"])
        for (const char *key : {"input_image", "mask"})
            pictures += unit.contains(key) && unit[key].is_string() ? 1 : 0;
    EXPECT_EQ(pictures, 3);
    const Json history = run.history();
    ASSERT_EQ(history["list"].size(), 1u);
    const std::string pid = history["list"][0]["pid"];
    EXPECT_EQ(ExportFolder::getOutputFolder(QString::fromStdString(pid)), first);
    EXPECT_EQ(now["selected"], pid);

    // A second generation: a new folder, the first left byte for byte.
    const QMap<QString, QByteArray> firstFiles = folderContent(first);
    now = run.drive(Json{{"step", "generate"}}, 60000);
    ASSERT_EQ(now["generation"], "EnumAIState.PushImage");
    EXPECT_NE(QString::fromStdString(now["folder"].get<std::string>()), first);
    EXPECT_EQ(folderContent(first), firstFiles);
    EXPECT_EQ(run.history()["list"].size(), 2u);

    // The newest result goes in; a second tap while it runs only says so.
    now = run.drive(Json{{"step", "insert_twice"}});
    EXPECT_EQ(now["toast"], "正在插入图层，请稍等");
    ASSERT_TRUE(waitUntil([&] { return run.drive(Json{{"step", "report"}}).value("minimised", false); }, 20000));
    ASSERT_TRUE(run.photoshop->waitIdle(30000));
    const SimPhotoshop after = run.photoshop->snapshot();
    const SimDocument &document = *after.active();

    // Where the frame lies in the document, from the editor's geometry: the picture is the exported
    // area, and the frame stands to it in the editor as it must in the document.
    const PSConfig exported = ExportFolder::getPSConfig(QString::fromStdString(now["folder"].get<std::string>())
                                                        + ExportFolder::configFile).config.value_or(PSConfig());
    const QRectF expected = frameInDocument(exported, frame, picture);
    expectPlacedOverTheFrame(document, QSizeF(900, 700), expected,
                             QStringLiteral("Pixvane ") + QString::fromStdString(run.history()["list"][0]["pid"].get<std::string>()),
                             QString::fromStdString(now["folder"].get<std::string>()) + ExportFolder::aiFile);
}

// Three processes: the main window (this test) opens the crop and expand window, whose panel
// opens the prompt words window from its negative tab; that window's "use" answers the expand
// window alone, which shows the words as its prompts, and closes.
TEST(WindowProcesses, cropWindow_takesItsPromptsBackFromThePromptWordsWindow_andTheMainWindowGetsNone)
{
    CropWindowRun run;
    run.main.launch(EnumWindow::CROP_IMG, run.exported());
    ASSERT_TRUE(run.main.shown(CropWindowRun::windowId));

    Json now = run.drive(Json{{"step", "type"}, {"text", "a，b"}});
    EXPECT_EQ(now["prompt"], "a,b");
    EXPECT_EQ(now["field"], "a，b");
    now = run.drive(Json{{"step", "prompt_tab"}, {"negative", true}});
    EXPECT_EQ(now["isNegative"], true);
    EXPECT_EQ(now["field"], "");
    now = run.drive(Json{{"step", "type"}, {"text", "blurry，dark"}});
    EXPECT_EQ(now["negativePrompt"], "blurry,dark");
    EXPECT_EQ(now["prompt"], "a,b");

    run.drive(Json{{"step", "prompt_words"}});
    constexpr int promptWords = 50;
    ASSERT_TRUE(waitUntil([&] { return run.main.host->processIdOf(promptWords) > 0; }, 30000));
    ASSERT_TRUE(waitUntil([&] { return run.main.drive(promptWords, Json{{"step", "report"}}).contains("promptWords"); }, 30000));
    run.main.order(promptWords, Json{{"step", "use"}});
    EXPECT_TRUE(waitUntil([&] { return !run.main.host->openWindowIds().contains(promptWords); }, 20000));

    // The field shows the words the answer carried (plain commas now), the store holds both texts.
    ASSERT_TRUE(waitUntil([&] { return run.drive(Json{{"step", "report"}})["field"] == "blurry,dark"; }, 20000));
    now = run.drive(Json{{"step", "report"}});
    EXPECT_EQ(now["negativePrompt"], "blurry,dark");
    EXPECT_EQ(now["prompt"], "a,b");
    EXPECT_TRUE(run.main.host->openWindowIds().contains(CropWindowRun::windowId));
    for (const OnMultiWindowEvent &call : run.main.calls)
        EXPECT_NE(call.method, QStringLiteral("refresh_prompt")) << "from " << call.fromWindowId;
}
