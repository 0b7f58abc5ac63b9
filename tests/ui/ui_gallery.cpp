// A development program, not a test: one window with the shared list views in each of their
// states (the loading box, every scene's empty page, the error and time-out pages, the footers, a
// staggered grid), the tap wrappers and the connection dots, to look at them (under Xvfb, say)
// while their look is worked on. `ui_gallery [language code]`: zh_CN when none is given.
#include "core/i18n.h"
#include "core/sp.h"
#include "platform/font_families.h"
#include "platform/screen_adapter2.h"
#include "ui/icon_tap.h"
#include "ui/load_more_footer.h"
#include "ui/loading_page_wrapper.h"
#include "ui/staggered_grid.h"
#include "ui/super_list_view_wrapper.h"
#include "ui/x_circle.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>

#include <qcoro/qcorotask.h>

namespace {

// Frames `content` under a caption. The layout makes both children of the returned box, so whoever
// takes the box owns them all; the stretch of 1 gives the content the height that the caption
// doesn't need.
QWidget *panel(const QString &title, QWidget *content)
{
    auto *box = new QWidget;
    // A child widget doesn't paint its own background unless told to, and without this the palette
    // set next would not show.
    box->setAutoFillBackground(true);
    box->setPalette(QPalette(QColor(0xFF424242)));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *label = new QLabel(title);
    label->setStyleSheet(QStringLiteral("color: #BBBBBB; padding: 4px;"));
    layout->addWidget(label);
    layout->addWidget(content, 1);
    return box;
}

// Seven tiles in two columns, of differing heights so that the stagger can be seen. Tile 0 is an
// empty widget and the labels count from the tile after it: tile 3 reads "item 2" and is 48 high.
QWidget *sampleGrid()
{
    const int heights[] = {0, 60, 36, 48, 36, 60, 24};
    return new StaggeredGrid(2, 7, [&](int tile) -> QWidget * {
        if (tile == 0)
            return new QWidget;
        auto *item = new QLabel(QStringLiteral("item %1").arg(tile - 1));
        item->setAlignment(Qt::AlignCenter);
        item->setStyleSheet(QStringLiteral("color: white; background: #5C5C5C; border: 1px solid #424242;"));
        item->setFixedHeight(heights[tile]);
        return item;
    });
}

// A coroutine that fills the window and shows it last, so it first appears complete. `language` is
// taken by value because the caller's temporary would be gone once the coroutine has been
// suspended.
QCoro::Task<> build(QWidget *window, std::shared_ptr<I18N> texts, QString language)
{
    // The scale is needed before anything is built, since sizes such as the sd() ones below are
    // worked out at construction. The texts follow for the same reason, and a language given by
    // the user replaces the current one only after the configuration is loaded.
    co_await ScreenAdapter2::initialize(QSizeF(1920, 1056));
    co_await texts->LoadLangCfg();
    if (!language.isEmpty())
        co_await texts->reloadLang(language);
    auto *grid = new QGridLayout(window);
    grid->setSpacing(8);
    const SuperListViewWrapper wrapper(texts);
    const auto page = [&](SuperListState state, ListViewScene scene) {
        // The two empty callbacks are there to fill the parameters; pressing something on a sample
        // page has no effect.
        return wrapper.builder(state, sampleGrid, [] {}, [] {}, LoadingStyle{scene, std::nullopt});
    };
    using S = SuperListState;
    using V = ListViewScene;
    const std::tuple<const char *, S, V> pages[] = {
        {"LOADING", S::LOADING, V::DEFAULT},
        {"EMPTY_DATA, DEFAULT", S::EMPTY_DATA, V::DEFAULT},
        {"EMPTY_DATA, CONN_LIST", S::EMPTY_DATA, V::CONN_LIST},
        {"EMPTY_DATA, PHOTOSHOP_LIST", S::EMPTY_DATA, V::PHOTOSHOP_LIST},
        {"EMPTY_DATA, MORE_STYLE", S::EMPTY_DATA, V::MORE_STYLE},
        {"ERROR", S::ERROR, V::DEFAULT},
        {"TIMEOUT", S::TIMEOUT, V::DEFAULT},
        {"COMPLETED (2 columns)", S::COMPLETED, V::DEFAULT},
    };
    int index = 0;
    for (const auto &[name, state, scene] : pages) {
        // Four to a row: index 5, the ERROR page, lands in row 1, column 1. A ninth page would
        // fall into row 2, which the footers use.
        grid->addWidget(panel(QString::fromLatin1(name), page(state, scene)), index / 4, index % 4);
        ++index;
    }

    using Status = RefreshController::LoadStatus;
    const std::pair<const char *, Status> footers[] = {
        {"footer: can load", Status::canLoading},
        {"footer: loading", Status::loading},
        {"footer: no more", Status::noMore},
        {"footer: failed", Status::failed},
    };
    int column = 0;
    for (const auto &[name, status] : footers)
        grid->addWidget(panel(QString::fromLatin1(name), new LoadMoreFooter(status, texts, [] {})), 2, column++);

    auto *dots = new QWidget;
    auto *row = new QHBoxLayout(dots);
    row->addStretch();
    auto *pageLoading = new LoadingPageWrapper(new QLabel);
    // The label inside is empty and has no size worth following, so the sample gets one by hand.
    pageLoading->setFixedSize(qRound(sd(200)), qRound(sd(80)));
    row->addWidget(pageLoading);
    row->addWidget(new X_Circle(QColor(0xFF00D40A), sd(10)));
    row->addWidget(new X_Circle(QColor(0xFFE03E4E), sd(10)));
    auto *icon = new QLabel(QStringLiteral("IconTap"));
    icon->setStyleSheet(QStringLiteral("color: white;"));
    row->addWidget(new IconTap([] {}, icon));
    row->addStretch();
    grid->addWidget(panel(QStringLiteral("LoadingPageWrapper (LOADING), X_Circle, IconTap"), dots), 3, 0, 1, 4);
    // The two rows of pages share the spare height; the footers and the dots keep what they need.
    grid->setRowStretch(0, 1);
    grid->setRowStretch(1, 1);
    window->show();
}

} // namespace

// The order counts: fonts can be installed only once the application object exists, and SP is
// initialised before the I18N that is handed one.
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
    window.resize(1900, 1060);
    // What build() can't finish at once goes on inside exec(). The window is declared earlier and
    // so outlives the task. Without an argument the language is empty, which build() takes as
    // keeping the current one.
    auto started = build(&window, texts, argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
    return app.exec();
}
