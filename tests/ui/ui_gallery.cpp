// A development program, not a test: one window with the shared list views in each of their
// states, the tap wrappers and the connection dots, to look at them (under Xvfb, say) while their
// look is worked on. `ui_gallery` takes no arguments.
#include "core/i18n.h"
#include "core/json.h"
#include "core/sp.h"
#include "platform/font_families.h"
#include "platform/screen_adapter2.h"
#include "ui/icon_tap.h"
#include "ui/list_load_footer.h"
#include "ui/list_state_view.h"
#include "ui/x_circle.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QTimer>

#include <qcoro/qcorotask.h>

namespace {

QWidget *panel(const QString &title, QWidget *content)
{
    auto *box = new QWidget;
    box->setAutoFillBackground(true);
    box->setPalette(QPalette(QColor(0xFF424242)));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *label = new QLabel(title);
    label->setStyleSheet(QStringLiteral("color: #BBBBBB; padding: 6px;"));
    layout->addWidget(label);
    layout->addWidget(content, 1);
    return box;
}

QCoro::Task<> build(QWidget *window, std::shared_ptr<I18N> texts)
{
    co_await ScreenAdapter2::initialize(QSizeF(1920, 1056));
    co_await texts->LoadLangCfg();
    auto *grid = new QGridLayout(window);
    grid->setSpacing(8);
    const std::pair<const char *, SuperListState> states[] = {
        {"LOADING", SuperListState::LOADING},
        {"EMPTY_DATA", SuperListState::EMPTY_DATA},
        {"ERROR", SuperListState::ERROR},
        {"TIMEOUT", SuperListState::TIMEOUT},
    };
    int column = 0;
    for (const auto &[name, state] : states)
        grid->addWidget(panel(QString::fromLatin1(name), new ListStateView(state, texts, [] {})), 0, column++);

    using Status = RefreshController::LoadStatus;
    const std::pair<const char *, Status> footers[] = {
        {"footer: can load", Status::canLoading},
        {"footer: loading", Status::loading},
        {"footer: no more", Status::noMore},
        {"footer: failed", Status::failed},
    };
    column = 0;
    for (const auto &[name, status] : footers) {
        auto *footer = new ListLoadFooter(status, texts, [] {});
        footer->setFixedHeight(qRound(sd(60)));
        grid->addWidget(panel(QString::fromLatin1(name), footer), 1, column++);
    }

    auto *dots = new QWidget;
    auto *row = new QHBoxLayout(dots);
    row->addStretch();
    row->addWidget(new X_Circle(QColor(0xFF00D40A), sd(10)));
    row->addWidget(new X_Circle(QColor(0xFFE03E4E), sd(10)));
    auto *icon = new QLabel(QStringLiteral("IconTap"));
    icon->setStyleSheet(QStringLiteral("color: white;"));
    row->addWidget(new IconTap([] {}, icon));
    row->addStretch();
    grid->addWidget(panel(QStringLiteral("X_Circle, IconTap"), dots), 2, 0, 1, 4);
    grid->setRowStretch(0, 1);
    window->show();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    FontFamilies::install();
    SP::init();
    auto texts = std::make_shared<I18N>(std::make_shared<SP>());
    texts->initCurrentLang();
    QWidget window;
    window.setWindowTitle(QStringLiteral("ui gallery"));
    window.setAutoFillBackground(true);
    window.setPalette(QPalette(QColor(0xFF2B2B2B)));
    window.resize(1600, 900);
    auto started = build(&window, texts);
    return app.exec();
}
