// Not a test: the style browser's strip at the bottom of an art-fusion-sized window, with the
// style sheet open over it, against the backend and CDN doubles of this process.
//   style_sheet_preview [zh_CN|en_US] [strip|sheet|sheet2|custom|failed]
// "sheet" opens the sheet with the third style chosen, "sheet2" then shows its second category;
// "custom" shows a picture from disk in the custom tile; "failed" a strip whose list the backend
// did not give.
#include "backend_double.h"
#include "cdn_double.h"
#include "core/error_guard.h"
#include "core/event_bus.h"
#include "core/global_events.h"
#include "core/i18n.h"
#include "core/sp.h"
#include "engine/ai_panel_manager.h"
#include "engine/engine_file_gate.h"
#include "fusion/art_style_manager.h"
#include "fusion/fusion_look.h"
#include "fusion/more_style_bloc.h"
#include "fusion/panel_listview.h"
#include "fusion/style_browser_ports.h"
#include "http_double_server.h"
#include "model/typed_json.h"
#include "net/account_manager.h"
#include "net/assets_manager.h"
#include "net/file_secret_store.h"
#include "net/index_apis.h"
#include "net/netx.h"
#include "net/netx_manager.h"
#include "net/picture_downloads.h"
#include "platform/font_families.h"
#include "platform/screen_adapter2.h"
#include "ui/pictures/image_loader_x.h"
#include "ui/uix.h"

#include <QApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// The art fusion window's ground with the browser's band at its bottom.
class Ground : public QWidget {
protected:
    // The band is the bottom 150 units of the window, and main() places the strip from the same
    // 150, so the two numbers must change together or the strip slides off its band.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgba(0xFF1B1B1B));
        painter.fillRect(QRect(0, height() - FusionLook::px(150), width(), FusionLook::px(150)), FusionLook::band);
    }
};

QString customPicture(const QString &folder)
{
    // A QImage built from a size alone holds uninitialised pixels; the gradient fill over the
    // whole rectangle below is what gives each of them a value.
    QImage picture(600, 400, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 600, 400);
    sky.setColorAt(0, QColor(250, 190, 120));
    sky.setColorAt(1, QColor(90, 40, 120));
    painter.fillRect(picture.rect(), sky);
    painter.setBrush(QColor(255, 240, 210));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(400, 150), 70, 70);
    // The painter would otherwise stay active on the image until the function returns, so it is
    // ended before the image is saved.
    painter.end();
    const QString path = folder + QStringLiteral("/my style.png");
    picture.save(path);
    return path;
}

} // namespace

int main(int argc, char **argv)
{
    // Declared first and so destroyed last: the history path callback keeps a reference to it, and
    // the image cache and the custom picture lie inside it. A fresh folder on each run means no
    // history carries over.
    QTemporaryDir home;
    qputenv("PIXVANE_DATA_DIR", (home.path() + QStringLiteral("/support")).toLocal8Bit());
    QApplication app(argc, argv);
    FontFamilies::install();
    SP::init();
    const QStringList args = app.arguments();
    // Arguments go by position, so a scene can only be given after a language: "en_US" alone opens
    // the sheet in that language. A scene name that no branch below knows leaves just the strip.
    const QString langArg = args.value(1, QStringLiteral("zh_CN"));
    const QString scene = args.value(2, QStringLiteral("sheet"));

    HttpDoubleServer server;
    server.listen();
    auto *backend = new BackendDouble(server);
    auto *cdn = new CdnDouble(server);
    // The fault is in place before the bloc exists, so its first request for the list already
    // meets it.
    if (scene == QStringLiteral("failed"))
        backend->setFault(QStringLiteral("api/editor/mixStyleList"), BackendDouble::Fault::status500);
    qputenv("PIXVANE_BACKEND_URL", server.baseUrl().toUtf8());

    auto texts = std::make_shared<I18N>(std::make_shared<SP>());
    texts->initCurrentLang();
    auto *window = new Ground;
    window->setWindowTitle(QStringLiteral("Pixvane"));
    // Both live in main() rather than in the coroutine, whose locals are gone once the setup is
    // done, while the strip goes on using the bloc for as long as the window is open.
    std::shared_ptr<MoreStyleBloc> bloc;
    std::shared_ptr<StyleBrowserPorts> ports;

    ErrorGuard::spawn("style sheet preview", [=, &home, &bloc, &ports]() -> QCoro::Task<> {
        ScreenAdapter2::setUiFactor(0.8);
        co_await ScreenAdapter2::initialize(QSizeF(1920, 1056));
        co_await texts->LoadLangCfg();
        co_await texts->reloadLang(langArg);
        auto uix = std::make_shared<UIX>([window] { return window; }, texts);
        auto loader = std::make_shared<ImageLoaderX>(home.path() + QStringLiteral("/ImageCache"),
                                                     PictureDownloads::downloader(), [texts](const QString &asset) { return texts->assetFile(asset); });
        // The backend's requests carry the common parameters of a window's account.
        auto assets = std::make_shared<AssetsManager>();
        co_await assets->init();
        auto account = std::make_shared<AccountManager>(std::make_shared<FileSecretStore>(), assets);
        auto parameters = std::make_shared<NetXManager>(account);
        co_await parameters->initParams();
        ArtStyleManager::Collaborators with;
        with.historyPath = [&home] { return ArtStyleManager::filePathIn(home.path()); };
        // The api object lives in the closure, not in the coroutine's frame, so the stored
        // function must outlive a request that is still waiting.
        with.fetchStyles = [api = IndexApis(NetX(parameters, nullptr))](qint64 id) -> QCoro::Task<BaseResponse<MixStyle>> {
            co_return co_await api.getMixStyleList(id);
        };
        with.cdnBase = [cdn] { return cdn->url({}); };
        auto styles = std::make_shared<ArtStyleManager>(std::move(with));

        StyleBrowserPorts::Parts parts;
        parts.uix = uix;
        parts.loader = loader;
        parts.texts = texts;
        parts.window = [window] { return window; };
        const QString picked = customPicture(home.path());
        // Answers at once with the picture drawn above, so the "custom" scene needs no one to
        // choose a file.
        parts.pickPicture = [picked]() -> QCoro::Task<std::optional<QString>> { co_return picked; };
        ports = std::make_shared<StyleBrowserPorts>(parts);

        MoreStyleBloc::Collaborators c;
        c.styles = styles;
        // Read straight from the double's catalogue instead of over HTTP, so the categories are
        // there even in the "failed" scene.
        const QList<MixType> categories = TypedJson::records<MixType>(backend->styleCatalogue().mixTypes());
        c.categories = [categories]() -> QCoro::Task<QList<MixType>> { co_return categories; };
        c.holder = std::make_shared<AIPanelManager>(EventBus::instance(), LangLookup{}, AIPanelManager::JsxSender{});
        c.files = std::make_shared<EngineFileGate>(QStringList{});
        c.ports = ports;
        bloc = std::make_shared<MoreStyleBloc>(std::move(c));

        const QSize size(FusionLook::px(1271), FusionLook::px(900));
        window->resize(size);
        auto *strip = new PanelListview(*bloc, loader, texts, window);
        // In unscaled units the strip starts at 900 - 150 + 30 = 780 and ends at 884, which leaves
        // 16 below it.
        strip->setGeometry(FusionLook::px(12), size.height() - FusionLook::px(150) + FusionLook::px(30), FusionLook::px(830),
                           FusionLook::px(104));
        MoreStyleBloc *shown = bloc.get();
        // The lambda holds a plain pointer because a shared one, kept by the bloc's own
        // connection, would stop the bloc from ever being freed. With the strip as context, the
        // connection ends when the strip is deleted.
        QObject::connect(shown, &BlocBase::stateChanged, strip, [strip, shown] { strip->render(shown->state()); });
        // The signal reports only later changes, so the starting state is drawn by hand.
        strip->render(bloc->state());
        window->move(40, 40);
        window->show();
        bloc->add(MoreStyleInitEvent{});
        // A fixed wait for the list to load after the init event; a slower setup needs a longer
        // one. Closing the program earlier cancels it, as the window is the timer's context.
        QTimer::singleShot(1500, window, [shown, scene] {
            if (scene == QStringLiteral("custom"))
                shown->add(PickCustomStyleEvent{});
            if (scene.startsWith(QStringLiteral("sheet"))) {
                // Index 2 is the third style; with a shorter list value() gives a default style
                // instead of reading past the end. The choice is added before the sheet is asked
                // for.
                shown->add(ChooseStyleEvent{shown->state().styleList.value(2), ChooseStyleEvent::From::strip});
                sendEvent(MoreStyleDialog{});
            }
            // Categories count from 0, so 1 is the second. The further 300 ms let the sheet open
            // on its first category before the switch.
            if (scene == QStringLiteral("sheet2"))
                QTimer::singleShot(300, shown, [shown] { shown->add(ChangeCategoryEvent{1}); });
        });
    });
    const int code = app.exec();
    // The window has no parent to delete it. It must go before main() returns, while the bloc its
    // strip refers to and the application object still exist.
    delete window;
    return code;
}
