// The main window's toasts and log console on a real display, for looking at them by hand:
//   uix_preview [console]
// A main-window-sized window with the start-up's network objects against a backend double on
// loopback that never answers: every request times out after five seconds and the window shows
// the request layer's time-out toast. With "console" the window also opens its log console after
// the first time-out, showing the run's log lines (a login token among them, redacted).
#include "app/module_startup_services.h"
#include "backend_double.h"
#include "core/console_storage.h"
#include "core/constants.h"
#include "core/error_guard.h"
#include "core/log_x.h"
#include "core/redactor.h"
#include "core/service_registry.h"
#include "core/sp.h"
#include "net/index_apis.h"
#include "net/netx.h"
#include "platform/font_families.h"
#include "platform/screen_adapter2.h"
#include "platform/window_adapter.h"
#include "ui/console_screen.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char **argv)
{
    // Its own data folders: the preview must not touch the user's preferences or stores.
    QTemporaryDir home;
    qputenv("PIXVANE_DATA_DIR", (home.path() + QStringLiteral("/support")).toLocal8Bit());
    qputenv("PIXVANE_DOWNLOAD_DIR", (home.path() + QStringLiteral("/downloads")).toLocal8Bit());
    QApplication app(argc, argv);
    FontFamilies::install();
    const bool openConsole = app.arguments().contains(QStringLiteral("console"));

    HttpDoubleServer server;
    if (!server.listen())
        return 1;
    BackendDouble backend(server);
    backend.setFault({}, BackendDouble::Fault::stallBeforeHeaders);
    qputenv("PIXVANE_BACKEND_URL", server.baseUrl().toUtf8());
    qputenv("PIXVANE_LOG_URL", server.baseUrl().toUtf8());

    Console::logEnabled(true);
    SP::init();
    ServiceRegistry::instance().registerService<SP>([] { return std::make_shared<SP>(); });
    ModuleStartupServices services;
    QWidget frame;
    frame.setWindowTitle(QStringLiteral("Pixvane"));
    auto *layout = new QVBoxLayout(&frame);
    layout->setContentsMargins(0, 0, 0, 0);
    services.setWindow(&frame);

    ErrorGuard::spawn("uix preview", [&]() -> QCoro::Task<> {
        ScreenAdapter2::setUiFactor(0.8);
        const QSizeF design(500 * Constants::mainPanelFactor, 960 * Constants::mainPanelFactor);
        co_await ScreenAdapter2::initialize(design);
        const QSizeF size = co_await ScreenAdapter2::calScaledWindowSize(design, false);
        co_await WindowAdapter::setSize(&frame, size.height(), size.width());
        services.registerAccount();
        co_await services.loadLanguage();
        co_await services.registerNetXManager();
        co_await services.registerAssets();
        services.registerOnDemandServices();
        layout->addWidget(services.makeMainContent());
        frame.show();

        const QString token = BackendDouble::demoUser().token;
        Redactor::addSecret(token);
        LogX::i(QStringLiteral("自动登录 token=") + token);
        LogX::d(QStringLiteral("GET ") + server.baseUrl() + QStringLiteral("/pixvane/api/cdn/") + token + QStringLiteral("/logo.png"));
        LogX::w(QStringLiteral("检查版本：后端无应答"));
        const NetX netx = *ServiceRegistry::instance().of<NetX>();
        for (bool first = true;; first = false) {
            co_await IndexApis(netx).checkVersion(true);
            if (first && openConsole)
                Console::showConsoleLog(&frame);
        }
    });
    return app.exec();
}
