// Not a test: the art fusion window in one of its states, against the backend, CDN and Stable
// Diffusion doubles of this process, for looking at it.
//   art_merge_preview [zh_CN|en_US] [idle|generating|result|records|advanced|custom|refused|sheet|cancel|large] [SWITCH_TO]
// "idle" shows the window as it opens on an export; "generating" runs a fusion that takes long;
// "result" shows a finished fusion with the pointer over the result; "records" shows the record
// tab after two fusions; "advanced" opens the advanced dialog; "custom" picks a bright square
// picture from disk as the style, "refused" then picks a text file, which is refused; "sheet" opens
// the style sheet over the window; "cancel" asks the cancel question of a fusion that takes long;
// "large" takes as the style a progressive JPEG of 3600 px a side from the CDN, which the style
// panel shows alone.
// With SWITCH_TO (zh_CN, en_US) the window switches to that language a moment after the scene is
// set, as the main window's language switch makes it.
#include "backend_double.h"
#include "cdn_double.h"
#include "core/error_guard.h"
#include "core/event_bus.h"
#include "core/global_events.h"
#include "core/i18n.h"
#include "core/sp.h"
#include "engine/ai_engine_manager.h"
#include "engine/ai_factory.h"
#include "engine/ai_panel_manager.h"
#include "engine/engine_file_gate.h"
#include "engine/stable_diffusion_engine.h"
#include "engine/stable_diffusion_global_cfg.h"
#include "fusion/advance_dialog.h"
#include "fusion/art_merge_page.h"
#include "fusion/art_style_manager.h"
#include "fusion/style_browser_ports.h"
#include "http_double_server.h"
#include "model/ai_params_entity.h"
#include "model/export_folder.h"
#include "model/model_events.h"
#include "model/typed_json.h"
#include "net/account_manager.h"
#include "net/assets_cloud_storage.h"
#include "net/assets_manager.h"
#include "net/file_secret_store.h"
#include "net/index_apis.h"
#include "net/netx.h"
#include "net/netx_manager.h"
#include "net/picture_downloads.h"
#include "platform/font_families.h"
#include "platform/screen_adapter2.h"
#include "sd_webui_double.h"
#include "toolwin/uix_ai_tool_dialogs.h"
#include "ui/dialogs/dialog_overlay.h"
#include "ui/dialogs/dialog_texts.h"
#include "ui/dialogs/tip_dialog_widgets.h"
#include "ui/pictures/image_loader_x.h"
#include "ui/uix.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A landscape as Photoshop would export a selection of it.
void drawExport(const QString &path, QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(120, 180, 240));
    sky.setColorAt(1, QColor(250, 220, 170));
    painter.fillRect(picture.rect(), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(60, 110, 70));
    // Both hills have their centre below the bottom edge, so only their tops show. For 960 by 640
    // this one is centred at (288, 672) with radii 480 and 288, which puts its top at y 384.
    painter.drawEllipse(QPointF(size.width() * 0.3, size.height() * 1.05), size.width() * 0.5, size.height() * 0.45);
    painter.setBrush(QColor(40, 80, 60));
    painter.drawEllipse(QPointF(size.width() * 0.85, size.height() * 1.1), size.width() * 0.4, size.height() * 0.5);
    painter.setBrush(QColor(255, 240, 200));
    // The sun's place follows the size but its radius stays 40 pixels: centred at (672, 160) for
    // 960 by 640, at (358.4, 128) for the 512 square.
    painter.drawEllipse(QPointF(size.width() * 0.7, size.height() * 0.25), 40, 40);
    painter.end();
    picture.save(path);
}

// An export folder as the main panel leaves it before it opens the window.
Json exportArguments(QSize size)
{
    AIParamsEntity entity;
    entity.operateKey = AIOperateKey::art_fusion;
    entity.pid = ExportFolder::newGenerationId(QString());
    const Params params = Params::forGeneration(entity, ExportFolder::getOutputFolder(entity.pid));
    // QImage::save makes no folders, so the output folder has to exist before the picture is drawn
    // into it.
    QDir().mkpath(params.outputFolder);
    drawExport(params.outputFolder + params.origin_file_name, size);
    PSConfig config;
    // Both sizes and the bounds take the picture's own pixels, from the origin, so the selection
    // and the export match one to one: 960 by 640 gives 960 and 640 throughout.
    config.size_ai = {double(size.width()), double(size.height())};
    config.size = config.size_ai;
    config.bounds = {0, 0, double(size.width()), double(size.height())};
    ExportFolder::saveConfig(params.outputFolder + params.config_file_name, config);
    return Json{{"params", params.toJson()},
                {"psConfig", config.toJson()},
                {"img", (params.outputFolder + params.origin_file_name).toStdString()}};
}

// Puts the pointer over a widget without moving the real one, by sending the enter event straight
// to it. A null widget is passed over.
void hover(QWidget *widget)
{
    if (!widget)
        return;
    QEnterEvent event(QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)), widget->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(widget, &event);
}

} // namespace

int main(int argc, char **argv)
{
    // Declared first and so destroyed last: the data, image cache, engine settings and pictures of
    // this run lie under it and go with it.
    QTemporaryDir home;
    // Set before the application and SP::init(), so that whatever looks up the data directory at
    // start finds the temporary one.
    qputenv("PIXVANE_DATA_DIR", (home.path() + QStringLiteral("/support")).toLocal8Bit());
    QApplication app(argc, argv);
    FontFamilies::install();
    SP::init();
    const QStringList args = app.arguments();
    const QString langArg = args.value(1, QStringLiteral("zh_CN"));
    // A name that matches no scene acts like idle, because the scenes are told apart only by the
    // comparisons below.
    const QString scene = args.value(2, QStringLiteral("idle"));

    HttpDoubleServer server;
    server.listen();
    auto *backend = new BackendDouble(server);
    auto *cdn = new CdnDouble(server);
    auto *webui = new SdWebuiDouble(server);
    const QString serverUrl = server.baseUrl();
    qputenv("PIXVANE_BACKEND_URL", server.baseUrl().toUtf8());

    auto texts = std::make_shared<I18N>(std::make_shared<SP>());
    texts->initCurrentLang();
    auto *window = new QWidget;
    window->setWindowTitle(QStringLiteral("Pixvane"));
    QPointer<ArtMergePage> page;

    // Set-up is a coroutine because several steps are awaited; what follows a suspension runs
    // under app.exec() below. home is captured by reference because it cannot be copied, which
    // holds because main keeps it until after the event loop has ended.
    ErrorGuard::spawn("art merge preview", [=, &home, &page]() -> QCoro::Task<> {
        ScreenAdapter2::setUiFactor(0.8);
        co_await ScreenAdapter2::initialize(QSizeF(1920, 1056));
        co_await texts->reloadLang(langArg);
        auto uix = std::make_shared<UIX>([window] { return window; }, texts);
        auto loader = std::make_shared<ImageLoaderX>(home.path() + QStringLiteral("/ImageCache"),
                                                     PictureDownloads::downloader(), [texts](const QString &asset) { return texts->assetFile(asset); });
        auto assets = std::make_shared<AssetsManager>();
        co_await assets->init();
        auto account = std::make_shared<AccountManager>(std::make_shared<FileSecretStore>(), assets);
        auto parameters = std::make_shared<NetXManager>(account);
        co_await parameters->initParams();
        const QString usr = home.path() + QStringLiteral("/Usr");
        QDir().mkpath(usr);

        ArtStyleManager::Collaborators with;
        with.historyPath = [usr] { return ArtStyleManager::filePathIn(usr); };
        with.fetchStyles = [api = IndexApis(NetX(parameters, nullptr))](qint64 id) -> QCoro::Task<BaseResponse<MixStyle>> {
            auto asking = api.getMixStyleList(id);
            co_return co_await asking;
        };
        with.cdnBase = [cdn] { return cdn->url({}); };
        auto styles = std::make_shared<ArtStyleManager>(std::move(with));

        // The web service double as the current engine.
        auto engines = std::make_shared<AIEngineManager>(AIEngineManager::filePathIn(usr));
        const AIEngineItemEntity entry =
            AIEngineItemEntity::newDefEntity(true, QStringLiteral("stable_diffusion"), QStringLiteral("1700000000000"));
        StableDiffusionGlobalCfg cfg = StableDiffusionGlobalCfg::defCfg();
        cfg.stableDiffusion.host = serverUrl;
        QFile file(usr + QLatin1Char('/') + *entry.cfgFileName());
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray::fromStdString(cfg.toJson().dump()));
        // Closing flushes the settings to disk. They have to be there before the entry is added,
        // so that whoever loads the engine on that change reads the double's host.
        file.close();
        co_await engines->add(entry);
        AIFactory::Makers makers;
        makers.stableDiffusion = [](const AIEngineItemEntity &item, const AIEngineContext &context) {
            return std::make_shared<StableDiffusionEngine>(item, context);
        };
        auto factory = std::make_shared<AIFactory>(std::move(makers),
                                                   AIEngineContext{usr, std::make_shared<AssetsCloudStorage>(), engines});
        const LangLookup lang = [texts](const QString &key) { return texts->textSpecial(key); };
        auto holder = std::make_shared<AIPanelManager>(EventBus::instance(), lang, AIPanelManager::JsxSender{});
        auto tips = std::make_shared<TipDialogWidgets>(uix, DialogTexts::fromI18N(texts), nullptr);

        ArtMergePage::Services services;
        services.toolWindowRules = false;
        // A reference into services: what is set through it has to be in place before services is
        // moved into the page below. The same goes for the browser's collaborators.
        ArtMergeBloc::Collaborators &logic = services.logic;
        logic.cycle.holder = holder;
        logic.cycle.engines = engines;
        logic.cycle.factory = factory;
        logic.cycle.dialogs = std::make_shared<UixAIToolDialogs>(uix, tips);
        logic.cycle.texts = texts;
        logic.cycle.lang = lang;
        logic.cycle.windowId = 40;
        logic.styles = styles;
        logic.closeTopDialog = [uix] { ErrorGuard::spawn("close dialog", [uix]() { return uix->closeDialog(); }); };

        StyleBrowserPorts::Parts ports;
        ports.uix = uix;
        ports.loader = loader;
        ports.texts = texts;
        ports.window = [window] { return window; };
        const QString square = home.path() + QStringLiteral("/square style.png");
        drawExport(square, QSize(512, 512));
        const QString notes = home.path() + QStringLiteral("/notes.txt");
        if (QFile text(notes); text.open(QIODevice::WriteOnly))
            text.write("not a picture\n");
        // Shared, so that copies of the picking function count together. A plain captured number
        // would be counted apart in each copy and could not be raised in a lambda that is not
        // mutable.
        auto picks = std::make_shared<int>(0);
        ports.pickPicture = [square, notes, picks, refused = scene == QStringLiteral("refused")]() -> QCoro::Task<std::optional<QString>> {
            // In the refused scene the first pick finds a count of 0 and gives the square picture,
            // the second finds 1 and gives the text file. In other scenes && stops at the first
            // operand, so the count stays 0 and the square comes back.
            co_return refused && (*picks)++ > 0 ? notes : square;
        };
        ports.showAdvancedDialog = [uix, texts](MoreStyleBloc &bloc) {
            // The close action has to exist before the dialog, and the overlay it closes exists
            // only after showDialog(). The shared holder bridges this: it is empty when captured
            // and filled on return. The QPointer turns null once the overlay is deleted, so a late
            // close does nothing.
            auto overlay = std::make_shared<QPointer<DialogOverlay>>();
            AdvanceDialog::Collaborators parts;
            parts.texts = texts;
            parts.close = [overlay] {
                if (*overlay)
                    (*overlay)->dismiss();
            };
            *overlay = uix->showDialog(new AdvanceDialog(bloc, parts), false);
        };
        MoreStyleBloc::Collaborators &browser = services.view.browser.browser;
        browser.styles = styles;
        // The categories are read from the catalogue once, here, and answered without a request,
        // whereas the styles themselves go through the server double.
        const QList<MixType> categories = TypedJson::records<MixType>(backend->styleCatalogue().mixTypes());
        browser.categories = [categories]() -> QCoro::Task<QList<MixType>> { co_return categories; };
        browser.engines = engines;
        browser.factory = factory;
        browser.holder = holder;
        browser.files = std::make_shared<EngineFileGate>(QStringList{home.path()});
        browser.ports = std::make_shared<StyleBrowserPorts>(ports);
        services.view.browser.texts = texts;
        services.view.browser.images = loader;
        services.view.browser.tips = tips;
        services.view.texts = texts;
        services.view.images = loader;

        RouteSettings route;
        route.name = QStringLiteral("ART_MERGE");
        route.arguments = exportArguments(QSize(960, 640));
        auto *made = new ArtMergePage(route, std::move(services), window);
        page = made;
        auto *column = new QVBoxLayout(window);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(made);
        window->resize(qRound(sd(1271)), qRound(sd(900)));
        window->move(20, 20);
        window->show();

        const bool longFusion = scene == QStringLiteral("generating") || scene == QStringLiteral("cancel");
        // 600000 ms is ten minutes, so the run is still going while it is looked at. The delay is
        // set before the fusion starts at 2.5 s.
        if (longFusion)
            webui->setGenerationDelayMs(600000);
        ArtMergeBloc *bloc = &made->bloc();
        // With the logic as its context the timer is dropped if the logic is destroyed first, so
        // the captured pointer is not used after it.
        const auto fuseLater = [bloc](int ms) { QTimer::singleShot(ms, bloc, [bloc] { bloc->onDoTaskAgain(false); }); };
        if (longFusion || scene == QStringLiteral("result") || scene == QStringLiteral("records"))
            fuseLater(2500);
        // The fusion starts at 2.5 s, so at 5 s it has been running for about 2.5 s and there is
        // something to cancel.
        if (scene == QStringLiteral("cancel")) {
            // What the cancel link under the running fusion asks.
            QTimer::singleShot(5000, bloc, [bloc] {
                ErrorGuard::spawn("cancel question", [bloc]() { return bloc->askCancelGeneration(); });
            });
        }
        if (const QString switchTo = args.value(3); !switchTo.isEmpty()) {
            QTimer::singleShot(8000, made, [texts, switchTo] {
                ErrorGuard::spawn("language switch", [texts, switchTo]() { return texts->reloadLang(switchTo); });
            });
        }
        if (scene == QStringLiteral("records")) {
            // Starts at 6 s, 3.5 s after the first fusion, which leaves that one time to finish;
            // the tab changes 3 s later still, with two records to show.
            fuseLater(6000);
            QTimer::singleShot(9000, made, [made] { made->view()->browser()->bloc().add(ChangePanelEvent{1}); });
        }
        // The fusion has had 4.5 s by then, and the pointer over the insert layer brings up the
        // insert button.
        if (scene == QStringLiteral("result"))
            QTimer::singleShot(7000, made, [made] { hover(made->view()->insertLayer()); });
        if (scene == QStringLiteral("advanced"))
            QTimer::singleShot(2500, made, [made] { sendEvent(HotkeyAdvance{}); });
        if (scene == QStringLiteral("custom") || scene == QStringLiteral("refused"))
            QTimer::singleShot(2500, made, [made] { made->view()->browser()->bloc().add(PickCustomStyleEvent{}); });
        // The second pick comes 1.5 s after the first, so the text file is refused while the
        // square picture is already the style.
        if (scene == QStringLiteral("refused"))
            QTimer::singleShot(4000, made, [made] { made->view()->browser()->bloc().add(PickCustomStyleEvent{}); });
        if (scene == QStringLiteral("sheet"))
            QTimer::singleShot(2500, made, [] { sendEvent(MoreStyleDialog{}); });
        if (scene == QStringLiteral("large")) {
            QImage large(3600, 3600, QImage::Format_RGB32);
            QPainter painter(&large);
            QLinearGradient gradient(0, 0, 3600, 3600);
            gradient.setColorAt(0, QColor(0xFF04F1F4));
            gradient.setColorAt(1, QColor(0xFF5A87FE));
            painter.fillRect(large.rect(), gradient);
            painter.setPen(QPen(Qt::white, 24));
            // Twelve lines, with at from 0 to 3300. Each runs from (at, 0) to (3600 - at, 3600),
            // so its middle is (1800, 1800) whatever at is: the fan crosses at the centre, and a
            // cropped or shifted picture shows at a glance.
            for (int at = 0; at < 3600; at += 300)
                painter.drawLine(at, 0, 3600 - at, 3600);
            painter.end();
            QByteArray jpeg;
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "jpeg");
            writer.setProgressiveScanWrite(true);
            writer.write(large);
            // Added before the timer is started, so the picture can be fetched by the time the
            // style naming it is sent.
            cdn->addFile(QStringLiteral("large-style.jpg"), jpeg);
            QTimer::singleShot(2500, made, [cdn] {
                PicItem item;
                item.img = cdn->url(QStringLiteral("large-style.jpg"));
                item.resVersion = 1;
                sendEvent(SetInitPic{item.img, item});
            });
        }
    });
    const int code = app.exec();
    // Widgets have to go while the QApplication still exists. The page goes with the window as its
    // child, before the server and the temporary directory it works with.
    delete window;
    return code;
}
