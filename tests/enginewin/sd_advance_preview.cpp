// Not a test: the Stable Diffusion advanced settings window for one operation, against the web
// service double, for looking at it on a display.
//   sd_advance_preview [zh_CN|en_US] [repaint|text_to_pic|art_fusion|...] [tip|menu]
// "tip" shows the first panel's tip as the pointer resting on its icon would, "menu" the model list.
#include "core/error_guard.h"
#include "core/i18n.h"
#include "core/json.h"
#include "core/json_file.h"
#include "core/sp.h"
#include "engine/ai_engine_manager.h"
#include "engine/ai_factory.h"
#include "engine/stable_diffusion_engine.h"
#include "engine/stable_diffusion_global_cfg.h"
#include "enginewin/sd_advance_page.h"
#include "fleet/enum_window.h"
#include "winkit/i_engine_window_link.h"
#include "http_double_server.h"
#include "net/assets_cloud_storage.h"
#include "platform/font_families.h"
#include "platform/screen_adapter2.h"
#include "sd_webui_double.h"
#include "ui/controls/dropdown_btn.h"
#include "ui/controls/tip_title.h"
#include "ui/loading/loading_manager.h"
#include "ui/uix.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// The main window of the preview: it never generates and hears nothing.
class QuietLink : public IEngineWindowLink {
public:
    QCoro::Task<bool> checkAIIsGenerating() override { co_return false; }
    void sendAliLog(const QString &, const QString &) override {}
    void callWindow(int, const QString &, const Json &) override {}
};

} // namespace

// Fills a temporary data folder with one engine and its settings, then builds the window in a
// coroutine, whose waiting steps go on once the event loop runs.
int main(int argc, char **argv)
{
    // Declared first and so destroyed last: the folder is removed only after the server and the
    // application, which work with it, are gone.
    QTemporaryDir home;
    // Set before the application and the preferences start, so that the data paths lead into the
    // temporary folder. The engine files below go to its "support/Usr".
    qputenv("PIXVANE_DATA_DIR", (home.path() + QStringLiteral("/support")).toLocal8Bit());
    QApplication app(argc, argv);
    FontFamilies::install();
    SP::init();
    const QStringList args = app.arguments();
    // QStringList::value gives the fallback for an argument that was left out. Without a third one
    // `extra` stays empty, and neither the tip nor the menu is opened.
    const QString langArg = args.value(1, QStringLiteral("zh_CN"));
    const QString operation = args.value(2, QStringLiteral("repaint"));
    const QString extra = args.value(3);

    HttpDoubleServer server;
    SdWebuiDouble sd(server);
    // Listening comes before baseUrl() is read, because the address is written into both the
    // engine list and the engine's own file.
    if (!server.listen())
        return 1;
    const QString usr = home.path() + QStringLiteral("/support/Usr");
    QDir().mkpath(usr);
    // The id "4711" must be the one in the name of the settings file written below,
    // "stable_diffusion_4711.json".
    AIEngineItemEntity entry = AIEngineItemEntity::newDefEntity(true, QStringLiteral("stable_diffusion"), QStringLiteral("4711"));
    entry.stableDiffusionCfg = StableDiffusionConnCfg::defCfg(server.baseUrl());
    JsonFile::writeAtomic(AIEngineManager::filePathIn(usr),
                          QByteArray::fromStdString(Json{{"list", Json::array({entry.toJson()})}}.dump()));
    StableDiffusionGlobalCfg cfg = StableDiffusionGlobalCfg::defCfg();
    cfg.stableDiffusion.host = server.baseUrl();
    // Each operation has its own entry in the file, so the seed goes into the one the window is
    // about to show.
    cfg.advanced(AIOperateKeyFromString(operation))->random_seed = 20240611;
    JsonFile::writeAtomic(usr + QStringLiteral("/stable_diffusion_4711.json"), QByteArray::fromStdString(cfg.toJson().dump()));

    auto texts = std::make_shared<I18N>(std::make_shared<SP>());
    texts->initCurrentLang();
    auto *window = new QWidget;
    window->setWindowTitle(QStringLiteral("Pixvane"));
    window->setWindowFlag(Qt::FramelessWindowHint);
    ErrorGuard::spawn("advanced settings preview", [=]() -> QCoro::Task<> {
        // The order of these waits matters: the screen's size is known before the window size is
        // scaled from it, and the chosen language is loaded before the page that shows its texts
        // is built.
        co_await ScreenAdapter2::initialize(QSizeF(1920, 1056));
        co_await texts->LoadLangCfg();
        co_await texts->reloadLang(langArg);
        auto engines = std::make_shared<AIEngineManager>(AIEngineManager::filePathIn(usr));
        AIFactory::Makers makers;
        makers.stableDiffusion = [](const AIEngineItemEntity &item, const AIEngineContext &context) {
            return std::make_shared<StableDiffusionEngine>(item, context);
        };
        auto uix = std::make_shared<UIX>([window] { return window; }, texts);
        SdAdvanceBloc::Collaborators with;
        with.engines = engines;
        with.factory = std::make_shared<AIFactory>(std::move(makers),
                                                   AIEngineContext{usr, std::make_shared<AssetsCloudStorage>(), engines});
        with.link = std::make_shared<QuietLink>();
        with.uix = uix;
        with.loading = std::make_shared<LoadingManager>(uix);
        with.texts = texts;
        // There is no window controller here, and `mainWindow` is left unset too. The operation
        // reaches the page through the route's "currentOperate", just as in the tests.
        auto *page = new SdAdvancePage(nullptr, RouteSettings{QStringLiteral("AI_SD_ADVANCE"), Json{{"currentOperate", operation.toStdString()}}},
                                       std::move(with), window);
        const QSizeF size = co_await ScreenAdapter2::calScaledWindowSize(EnumWindow::AI_SD_ADVANCE.designSize(), true);
        // No layout joins the page to its window here, so both are given the size by hand.
        window->resize(size.toSize());
        page->resize(size.toSize());
        window->move(40, 40);
        window->show();
        // The delay leaves the page time to get the service's answers and fill its panels. With
        // the page as context object, the timer does nothing if the page is gone by then.
        QTimer::singleShot(1500, page, [page, extra] {
            if (extra == QLatin1String("tip")) {
                if (auto *title = page->findChild<TipTitle *>()) {
                    // The event is sent straight to the icon, so the tip shows wherever the real
                    // pointer is.
                    QEvent enter(QEvent::Enter);
                    QApplication::sendEvent(title->icon(), &enter);
                }
            } else if (extra == QLatin1String("menu")) {
                if (auto *models = page->findChild<DropdownBtn *>(QStringLiteral("modelDropdown")))
                    models->openMenu();
            }
        });
    });
    const int code = app.exec();
    // The window has no parent and is deleted by hand, after the loop has ended but while the
    // application object still exists, as Qt asks of widgets.
    delete window;
    return code;
}
