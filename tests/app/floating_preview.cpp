// The main window's switch to the floating ball and back on a real display, for looking at it by
// hand: a panel-sized window whose title-bar request to float comes after 2 s; with "back" a
// second request 4 s later brings the panel again.
#include "app/entry_page.h"
#include "app/widget_app_window_manager.h"
#include "core/constants.h"
#include "core/error_guard.h"
#include "core/event_bus.h"
#include "core/global_events.h"
#include "core/i18n.h"
#include "core/sp.h"
#include "platform/font_families.h"
#include "platform/screen_adapter2.h"
#include "platform/window_adapter.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("PIXVANE_DATA_DIR", (home.path() + QStringLiteral("/support")).toLocal8Bit());
    QApplication app(argc, argv);
    FontFamilies::install();
    SP::init();
    auto texts = std::make_shared<I18N>(std::make_shared<SP>());
    texts->initCurrentLang();

    auto *frame = new QWidget;
    frame->setWindowTitle(QStringLiteral("Pixvane"));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *panel = new QLabel(QStringLiteral("生成面板"));
    panel->setAlignment(Qt::AlignCenter);
    panel->setStyleSheet(QStringLiteral("background: #535353; color: white; font-size: 20px;"));

    ErrorGuard::spawn("floating preview", [frame, layout, panel, texts]() -> QCoro::Task<> {
        co_await texts->LoadLangCfg();
        layout->addWidget(new EntryPage(panel, frame, std::make_shared<WidgetAppWindowManager>(frame),
                                        [texts] { return QPixmap(texts->imgFile(LangImgKey::floating)); }));
        const QSizeF design(500 * Constants::mainPanelFactor, 960 * Constants::mainPanelFactor);
        co_await ScreenAdapter2::initialize(design);
        const QSizeF size = co_await ScreenAdapter2::calScaledWindowSize(design, false);
        co_await WindowAdapter::setSize(frame, size.height(), size.width());
    });
    QTimer::singleShot(2000, [] { EventBus::instance().post(ToolBarFloatingEvent{}); });
    if (app.arguments().contains(QStringLiteral("back")))
        QTimer::singleShot(6000, [] { EventBus::instance().post(ToolBarFloatingEvent{}); });
    return app.exec();
}
