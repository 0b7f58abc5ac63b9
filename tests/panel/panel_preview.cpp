// Not a test: the generation panel in one of its states, for looking at it on a display.
//   panel_preview [zh_CN|en_US] [idle|generating|results]
#include "core/error_guard.h"
#include "core/event_bus.h"
#include "core/i18n.h"
#include "core/sp.h"
#include "engine/ai_panel_manager.h"
#include "engine/engine_file_gate.h"
#include "engine/server_engine.h"
#include "engine/stable_diffusion_engine.h"
#include "net/assets_cloud_storage.h"
#include "panel/generation_panel_services.h"
#include "panel/index_view.h"
#include "platform/font_families.h"
#include "platform/screen_adapter2.h"
#include "ui/dialogs/dialog_texts.h"
#include "ui/dialogs/tip_dialog_widgets.h"
#include "ui/lists/reorderable_grid.h"
#include "ui/uix.h"
#include "winkit/panel_look.h"

#include <QApplication>
#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// A result picture: a soft gradient with a shape, different for each index.
std::shared_ptr<ImageListItem> result(const QString &folder, int index)
{
    auto item = std::make_shared<ImageListItem>();
    // Index goes into the pid and the pid into the folder name, so pictures of different indices
    // never overwrite each other's ai.png. Index 3 gives pid 1700000000003 and a folder of that
    // name.
    item->pid = QString::number(1700000000000LL + index);
    item->params.outputFolder = folder + QLatin1Char('/') + item->pid + QLatin1Char('/');
    item->params.ai_file_name = QStringLiteral("ai.png");
    // The folder has to exist before the save below, because QImage::save creates no folders.
    QDir().mkpath(item->params.outputFolder);
    QImage picture(512, 512, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 0, 512);
    // The remainder keeps the hue inside the 0 to 359 that fromHsv accepts. Index 6 gives 282 at
    // the top and 342 at the bottom.
    sky.setColorAt(0, QColor::fromHsv((index * 47) % 360, 120, 230));
    sky.setColorAt(1, QColor::fromHsv((index * 47 + 60) % 360, 160, 120));
    painter.fillRect(picture.rect(), sky);
    painter.setBrush(QColor(255, 240, 200));
    painter.setPen(Qt::NoPen);
    // Product and remainder are taken before the sum: index 6 gives 180, so the centre is at x
    // 340. The centre stays below 360, which keeps the disc of radius 70 inside the 512 pixels.
    painter.drawEllipse(QPointF(160 + index * 30 % 200, 180), 70, 70);
    painter.setBrush(QColor(30, 40, 60, 200));
    painter.drawRect(0, 380, 512, 132);
    painter.end();
    picture.save(item->aiImg());
    return item;
}

} // namespace

int main(int argc, char **argv)
{
    // Declared first and so destroyed last: the result pictures lie in this folder and must
    // outlast the widgets that show them.
    QTemporaryDir home;
    qputenv("PIXVANE_DATA_DIR", (home.path() + QStringLiteral("/support")).toLocal8Bit());
    QApplication app(argc, argv);
    FontFamilies::install();
    SP::init();
    // Read from the application and not from argv, so Qt's own options are already taken out. A
    // missing argument falls back to its default, and a scene other than "generating" or "results"
    // gets the idle contents.
    const QStringList args = app.arguments();
    const QString langArg = args.value(1, QStringLiteral("zh_CN"));
    const QString scene = args.value(2, QStringLiteral("idle"));
    auto texts = std::make_shared<I18N>(std::make_shared<SP>());
    texts->initCurrentLang();

    auto *window = new QWidget;
    window->setWindowTitle(QStringLiteral("Pixvane"));
    auto services = std::make_shared<GenerationPanelServices>();
    // Lives in main, not in the task, because the view keeps using the bloc long after the task
    // has finished.
    std::shared_ptr<IndexBloc> bloc;

    // The folder and the bloc are captured by reference: a QTemporaryDir cannot be copied, and
    // main must keep the bloc assigned inside. Both outlive the event loop. The rest is captured
    // by copy.
    ErrorGuard::spawn("panel preview", [=, &home, &bloc]() -> QCoro::Task<> {
        ScreenAdapter2::setUiFactor(1.0);
        co_await ScreenAdapter2::initialize(QSizeF(1920, 1056));
        co_await texts->LoadLangCfg();
        co_await texts->reloadLang(langArg);
        const LangLookup lang = [texts](const QString &key) { return texts->textSpecial(key); };
        auto holder = std::make_shared<AIPanelManager>(EventBus::instance(), lang, AIPanelManager::JsxSender{});
        IndexBloc::Collaborators parts;
        parts.holder = holder;
        parts.lang = lang;
        bloc = std::make_shared<IndexBloc>(parts);
        services->holder = holder;
        services->texts = texts;
        auto uix = std::make_shared<UIX>([window] { return window; }, texts);
        services->tipDialogs = std::make_shared<TipDialogWidgets>(uix, DialogTexts::fromI18N(texts), nullptr);

        // Filled completely while this function still owns it. After the move into emitState the
        // pointer is empty, so later changes have to go through the bloc.
        auto state = std::make_unique<IndexState>();
        state->viewStat = ViewStat::INITED;
        state->widthEditCtrl->setText(QStringLiteral("768"));
        state->heightEditCtrl->setText(QStringLiteral("512"));
        const AIEngineContext context{home.path(), std::make_shared<AssetsCloudStorage>(), nullptr};
        if (scene == QStringLiteral("generating")) {
            AIEngineItemEntity cloud = AIEngineItemEntity::newDefEntity(true, QStringLiteral("server"), QStringLiteral("-9"));
            state->curEngineCfg = cloud;
            state->aiEngine = std::make_shared<ServerEngine>(cloud, context, NetX(),
                                                             std::make_shared<EngineFileGate>(QStringList{}));
            state->connState = AIConnState::connected;
            holder->aiParams.operateKey = AIOperateKey::repaint;
            holder->aiParams.prompt = QStringLiteral("a lighthouse at dusk, warm light, detailed");
            // The prompt is set twice, in the holder's parameters and in the edit controller, so
            // that the field and the generation data agree from the first drawing.
            state->promptEditCtrl->setText(holder->aiParams.prompt);
            holder->setGenState(EnumAIState::Generating);
            holder->genProgress = 0.45;
            // Counts down so that the highest pid, the newest result, comes first in the list:
            // indices 3, 2, 1, 0.
            for (int i = 3; i >= 0; --i)
                holder->imgList.append(result(home.path(), i));
        } else {
            AIEngineItemEntity local = AIEngineItemEntity::newDefEntity(true, QStringLiteral("stable_diffusion"));
            local.nickname = QStringLiteral("Studio SD");
            state->curEngineCfg = local;
            state->connState = AIConnState::connected;
            if (scene == QStringLiteral("results")) {
                holder->aiParams.operateKey = AIOperateKey::text_to_pic;
                holder->aiParams.prompt = QStringLiteral("mountain lake, morning mist，soft colours");
                state->promptEditCtrl->setText(holder->aiParams.prompt);
                holder->showGenAgain = true;
                for (int i = 6; i >= 0; --i)
                    holder->imgList.append(result(home.path(), i));
                holder->imgList.first()->isHover = true;
            }
        }
        // Emitted before the view is connected, so no signal reaches the view for this state. The
        // explicit render below draws it.
        bloc->emitState(std::move(state));

        auto *view = new IndexView(*bloc, *services, window);
        QObject::connect(bloc.get(), &BlocBase::stateChanged, view, &IndexView::render);
        view->render();
        const QSize size(PanelLook::px(PanelLook::designWidth), PanelLook::px(PanelLook::designHeight));
        window->resize(size);
        view->resize(size);
        window->move(40, 40);
        window->show();
        // The results lie below the fold: the list is scrolled to them.
        if (scene != QStringLiteral("idle"))
            QTimer::singleShot(500, view, [view] {
                auto *scroll = view->findChild<QScrollArea *>();
                // The grid's top is measured inside the scrolled content, not the viewport, so it
                // is the value the scroll bar needs. Taking px(60) off leaves some of the
                // preceding section in sight, and setValue limits the result to the bar's range.
                const int top = view->resultGrid()->mapTo(scroll->widget(), QPoint(0, 0)).y();
                scroll->verticalScrollBar()->setValue(top - PanelLook::px(60));
            });
    });
    const int code = app.exec();
    // Deletes the view along with its parent window while the bloc and the services it refers to
    // still exist; those go only when main returns.
    delete window;
    return code;
}
