// Not a test: the shared views of the AI tool windows in one of their states, for looking at them
// on a display.
//   tool_views_preview [zh_CN|en_US] [local|queued|slow|placeholder]
#include "core/error_guard.h"
#include "core/event_bus.h"
#include "core/i18n.h"
#include "core/sp.h"
#include "engine/ai_panel_manager.h"
#include "engine/engine_file_gate.h"
#include "engine/server_engine.h"
#include "engine/stable_diffusion_engine.h"
#include "net/assets_cloud_storage.h"
#include "platform/font_families.h"
#include "platform/screen_adapter2.h"
#include "toolwin/ai_loading_ui.h"
#include "toolwin/ai_win_tap_bar.h"
#include "toolwin/arrow.h"
#include "toolwin/base_ai_bloc.h"
#include "toolwin/insert_btn.h"
#include "toolwin/win_widget_util.h"
#include "winkit/generate_button.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

class PreviewState : public StateBase<PreviewState, BaseAIState> {};
struct PreviewRefresh {};

// A page logic object with no run behind it: show() writes the engine and the connection straight
// into the state, so the views can be drawn without a connection test.
class PreviewBloc : public BaseAIBloc {
public:
    explicit PreviewBloc(Collaborators c)
        : BaseAIBloc(std::make_unique<PreviewState>(), std::move(c))
    {
        on<PreviewRefresh>([this](const PreviewRefresh &) { emitClone(); });
    }
    void refresh() override { add(PreviewRefresh{}); }
    void show(std::shared_ptr<AbsAIEngine> engine, AIEngineItemEntity entry, bool slow)
    {
        current().aiEngine = std::move(engine);
        current().curEngineCfg = std::move(entry);
        // All fields are set before the single emit, so a listener does not see an engine without
        // its entry or its connection.
        current().longTimeTip = slow;
        current().connState = AIConnState::connected;
        emitClone();
    }
};

// The picture a window works on: a landscape with a sun.
QString picture(const QString &folder)
{
    QImage image(682, 682, QImage::Format_RGB32);
    QPainter painter(&image);
    // The gradient runs straight down the 682 pixels of the image, from orange at the top to
    // violet at the bottom.
    QLinearGradient sky(0, 0, 0, 682);
    sky.setColorAt(0, QColor(250, 190, 120));
    sky.setColorAt(1, QColor(90, 60, 130));
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 240, 200));
    // Centre (420, 260) with radius 90 puts the sun between y 170 and 350, clear of the ground
    // that starts at 480.
    painter.drawEllipse(QPointF(420, 260), 90, 90);
    painter.setBrush(QColor(30, 40, 60));
    // 480 + 202 = 682, so the ground reaches exactly to the lower edge.
    painter.drawRect(0, 480, 682, 202);
    // The painter lets go of the image before it is saved.
    painter.end();
    const QString path = folder + QStringLiteral("/picture.png");
    image.save(path);
    return path;
}

} // namespace

int main(int argc, char **argv)
{
    // Declared first and so destroyed last: the folder is removed only after the objects below,
    // which may still use files in it, are gone.
    QTemporaryDir home;
    // Set before SP::init() and the other set-up calls, so that whatever looks up the data folder
    // finds the temporary one.
    qputenv("PIXVANE_DATA_DIR", (home.path() + QStringLiteral("/support")).toLocal8Bit());
    QApplication app(argc, argv);
    FontFamilies::install();
    SP::init();
    const QStringList args = app.arguments();
    // Entry 0 is the program itself. A missing argument falls back to Chinese and to the local
    // scene.
    const QString langArg = args.value(1, QStringLiteral("zh_CN"));
    const QString scene = args.value(2, QStringLiteral("local"));
    auto texts = std::make_shared<I18N>(std::make_shared<SP>());
    texts->initCurrentLang();
    auto *window = new QWidget;
    window->setWindowTitle(QStringLiteral("Pixvane"));
    std::shared_ptr<PreviewBloc> bloc;

    // `bloc` and `home` are captured by reference because main owns them and stays in exec() while
    // this coroutine runs. The views are built on *bloc, so it must live in main and not in the
    // coroutine's frame.
    ErrorGuard::spawn("tool views preview", [=, &home, &bloc]() -> QCoro::Task<> {
        ScreenAdapter2::setUiFactor(1.0);
        // Screen and language are awaited before the first widget is made, since texts such as the
        // toolbar title are looked up once, while building.
        co_await ScreenAdapter2::initialize(QSizeF(1920, 1056));
        co_await texts->LoadLangCfg();
        co_await texts->reloadLang(langArg);
        const LangLookup lang = [texts](const QString &key) { return texts->textSpecial(key); };
        auto holder = std::make_shared<AIPanelManager>(EventBus::instance(), lang, AIPanelManager::JsxSender{});
        BaseAIBloc::Collaborators c;
        c.holder = holder;
        c.lang = lang;
        bloc = std::make_shared<PreviewBloc>(c);

        const AIEngineContext context{home.path(), std::make_shared<AssetsCloudStorage>(), nullptr};
        if (scene == QStringLiteral("local") || scene == QStringLiteral("placeholder")) {
            AIEngineItemEntity local = AIEngineItemEntity::newDefEntity(true, QStringLiteral("stable_diffusion"));
            local.nickname = QStringLiteral("Studio SD");
            bloc->show(std::make_shared<StableDiffusionEngine>(local, context), local, false);
            holder->setGenState(EnumAIState::Generating);
            holder->genProgress = 0.375;
        } else {
            // Any scene word other than `local` and `placeholder` comes here, so a mistyped one
            // looks like `queued`. Only `slow` also turns on the long-time tip.
            AIEngineItemEntity cloud = AIEngineItemEntity::newDefEntity(true, QStringLiteral("server"), QStringLiteral("-9"));
            bloc->show(std::make_shared<ServerEngine>(cloud, context, NetX(), std::make_shared<EngineFileGate>(QStringList{})),
                       cloud, scene == QStringLiteral("slow"));
            holder->setGenState(EnumAIState::Sorting);
            holder->genProgress = -1;
            holder->waitCount = 3;
        }

        // Only this layout is given the window. The widgets and layouts below are made without a
        // parent and pass to the window when they join this tree, so deleting the window frees
        // them all.
        auto *column = new QVBoxLayout(window);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(aiWindowToolbar(*bloc, texts, nullptr, texts->text(LangKey::art_merge)));
        auto *body = new QHBoxLayout;
        body->setContentsMargins(qRound(sd(24)), qRound(sd(24)), qRound(sd(24)), qRound(sd(24)));
        body->setSpacing(qRound(sd(24)));
        AILoadingUI::Collaborators views;
        views.texts = texts;
        // The placeholder scene differs from `local` only in its empty path; the sizes given to
        // the view stay 682 by 682.
        const QString path = scene == QStringLiteral("placeholder") ? QString() : picture(home.path());
        body->addWidget(new AILoadingUI(*bloc, views, QSizeF(682, 682), path, QSizeF(682, 682)));
        auto *side = new QVBoxLayout;
        side->setSpacing(qRound(sd(20)));
        // The callbacks here and on the arrows and buttons below are empty: the controls can be
        // looked at, but a click on them starts nothing.
        side->addWidget(getAIWinTapBar(0, {LangKey::choose_merge_style, LangKey::fusion_record}, [](int) {}, texts));
        auto *strip = new QHBoxLayout;
        // The stretch between the two arrows pushes them to opposite ends; one is half-transparent
        // white, the other full white, to compare both looks.
        strip->addWidget(new Arrow(true, [] {}, QColor(255, 255, 255, 128)));
        strip->addStretch(1);
        strip->addWidget(new Arrow(false, [] {}, Qt::white));
        side->addLayout(strip);
        side->addStretch(1);
        side->addWidget(getWinMainBtn(texts->text(LangKey::advanced), QSizeF(161, 50), {}, [] {}), 0, Qt::AlignHCenter);
        side->addWidget(new InsertBtn(texts, false, [] {}), 0, Qt::AlignHCenter);
        side->addWidget(new InsertBtn(texts, true, [] {}), 0, Qt::AlignHCenter);
        auto *generate = generateAIButton(*bloc, texts);
        generate->setFixedHeight(qRound(sd(GenerateButton::designHeight)));
        side->addWidget(generate);
        // The side column has the stretch factor, so it takes the width that the picture view
        // leaves over.
        body->addLayout(side, 1);
        column->addLayout(body, 1);
        window->setAutoFillBackground(true);
        QPalette colours = window->palette();
        colours.setColor(QPalette::Window, AIWinTapBar::contentFill);
        window->setPalette(colours);
        window->resize(qRound(sd(1150)), qRound(sd(790)));
        window->move(20, 20);
        window->show();
        // show() emitted before any view existed, and the progress and queue values were written
        // to the holder after it; this emit comes when the views are there to hear it.
        bloc->refresh();
    });
    const int code = app.exec();
    // Deleted by hand before main returns, because the widgets must go before `bloc`, which they
    // refer to, and before the QApplication.
    delete window;
    return code;
}
