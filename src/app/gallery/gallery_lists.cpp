/*
 * Lays out samples of the list views: a page for each state, the footers for each loading status,
 * and a few small controls. Tables of name and state drive the loops, and each view is wrapped in
 * a grey captioned panel before the page takes it as part of a row. Callbacks do no real loading;
 * they show a toast naming what was tapped. The page is built when the builder returned by the
 * last function is called.
 */
#include "app/gallery/gallery_page.h"
#include "app/gallery/gallery_sections.h"
#include "platform/screen_adapter2.h"
#include "ui/controls/icon_tap.h"
#include "ui/controls/x_circle.h"
#include "ui/dialogs/dialog_box.h"
#include "ui/lists/load_more_footer.h"
#include "ui/lists/staggered_grid.h"
#include "ui/lists/super_list_view_wrapper.h"
#include "ui/text_styles.h"
#include "ui/uix.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The grey of the lists' own background, so the state pages are seen where a list shows them.
const QColor listGrey = QColor::fromRgba(0xFF424242);

// A named box of the list's grey around `content`, sized like a list's visible part.
QWidget *panel(const QString &name, QWidget *content, QSize size)
{
    auto *box = new QWidget;
    // A plain child widget does not paint its palette's window colour by itself, so without this
    // the grey set below would not show.
    box->setAutoFillBackground(true);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, listGrey);
    box->setPalette(palette);
    box->setFixedSize(size);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QLabel *label = DialogBox::label(name, Font_Regular_400(QColor::fromRgba(0xFFBBBBBB), 13), false);
    label->setContentsMargins(6, 6, 6, 6);
    column->addWidget(label);
    // Stretch 1 gives the content all the height the label leaves.
    column->addWidget(content, 1);
    return box;
}

// What a tap on a retry button or a tap wrapper does here: a toast naming it.
std::function<void()> toast(const GalleryContext &context, const QString &what)
{
    // Held weakly so that a callback stored in a view does not keep the UIX alive; a tap after it
    // is gone does nothing.
    std::weak_ptr<UIX> uix = context.uix;
    return [uix, what] {
        if (const auto u = uix.lock())
            u->showToast(what);
    };
}

// A few items of uneven height under an empty header, as a grid of two columns places them.
QWidget *sampleGrid()
{
    // Indexed by tile number, with the header at 0, so the grid's count of 7 must match this
    // table. Tile 1 is labelled "item 0" and is 60 high; tile 6 is "item 5" and is 24 high.
    static const int heights[] = {0, 60, 36, 48, 36, 60, 24};
    return new StaggeredGrid(2, 7, [](int tile) -> QWidget * {
        // The header is a tile like the others to the grid, so a widget is still returned for it,
        // just an empty one.
        if (tile == 0)
            return new QWidget;
        QLabel *item = DialogBox::label(QStringLiteral("item %1").arg(tile - 1), Font_Regular_400(Qt::white, 14), false);
        item->setAlignment(Qt::AlignCenter);
        item->setStyleSheet(QStringLiteral("background: #5C5C5C; border: 1px solid #424242;"));
        item->setFixedHeight(heights[tile]);
        return item;
    });
}

QWidget *buildLists(const GalleryContext &context)
{
    auto *page = new GalleryPage;

    const SuperListViewWrapper wrapper(context.texts);
    using S = SuperListState;
    using V = ListViewScene;
    // The scene varies for EMPTY_DATA alone; the other states use DEFAULT.
    const std::tuple<const char *, S, V> states[] = {
        {"LOADING", S::LOADING, V::DEFAULT},
        {"EMPTY_DATA, DEFAULT", S::EMPTY_DATA, V::DEFAULT},
        {"EMPTY_DATA, CONN_LIST", S::EMPTY_DATA, V::CONN_LIST},
        {"EMPTY_DATA, PHOTOSHOP_LIST", S::EMPTY_DATA, V::PHOTOSHOP_LIST},
        {"EMPTY_DATA, MORE_STYLE", S::EMPTY_DATA, V::MORE_STYLE},
        {"ERROR", S::ERROR, V::DEFAULT},
        {"TIMEOUT", S::TIMEOUT, V::DEFAULT},
        {"COMPLETED (2 columns)", S::COMPLETED, V::DEFAULT},
    };
    QList<QWidget *> statePages;
    QString caption = QStringLiteral("SuperListViewWrapper: the page a list shows for its state and scene");
    for (const auto &[name, state, scene] : states) {
        const QString title = QString::fromLatin1(name);
        // Each state gets the same grid builder and two differently worded toasts, so a tap shows
        // which of the two callbacks the view called.
        QWidget *view = wrapper.builder(state, &sampleGrid, toast(context, title + QStringLiteral(": empty retry")),
                                        toast(context, title + QStringLiteral(": retry")), LoadingStyle{scene, std::nullopt});
        statePages << panel(title, view, QSize(220, 340));
        // Four panels fill a row, so the eight states give two rows. Nothing adds a shorter
        // remainder after the loop, so the table's length has to stay a multiple of four. The
        // caption is cleared after the first row, which leaves the second with an empty one.
        if (statePages.size() == 4) {
            page->addRow(caption, statePages);
            statePages.clear();
            caption.clear();
        }
    }

    using Status = RefreshController::LoadStatus;
    const std::pair<const char *, Status> footers[] = {
        {"canLoading", Status::canLoading},
        {"loading", Status::loading},
        {"noMore", Status::noMore},
        {"failed", Status::failed},
    };
    QList<QWidget *> footerViews;
    for (const auto &[name, status] : footers) {
        const QString title = QString::fromLatin1(name);
        auto *footer = new LoadMoreFooter(status, context.texts, toast(context, title + ": load again"));
        // The extra 30 makes room for the panel's own label above the footer, whose height differs
        // with its status.
        footerViews << panel(title, footer, QSize(220, footer->sizeHint().height() + 30));
    }
    page->addRow(QStringLiteral("LoadMoreFooter: the row under a list, by its next page's loading"),
                 footerViews);

    QLabel *icon = DialogBox::label(QStringLiteral("IconTap"), Font_Semibold_600(14), false);
    icon->setWordWrap(false);
    page->addRow(QStringLiteral("X_Circle (10): the engine's connection dots; IconTap: shrinks while pressed"),
                 {new X_Circle(QColor::fromRgba(0xFF00D40A), sd(10)), new X_Circle(QColor::fromRgba(0xFFE03E4E), sd(10)),
                  new IconTap(toast(context, QStringLiteral("IconTap: tapped")), icon)});
    return page;
}

} // namespace

// Pairs the section's name with a pointer to the builder, so listing the sections creates no
// widgets.
GallerySection galleryLists()
{
    return {QStringLiteral("Lists"), &buildLists};
}
