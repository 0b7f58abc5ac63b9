#include "app/gallery/gallery_page.h"
#include "app/gallery/gallery_sections.h"
#include "platform/screen_adapter2.h"
#include "ui/dialog_box.h"
#include "ui/icon_tap.h"
#include "ui/list_load_footer.h"
#include "ui/list_state_view.h"
#include "ui/text_styles.h"
#include "ui/uix.h"
#include "ui/x_circle.h"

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
    column->addWidget(content, 1);
    return box;
}

// What a tap on a retry button or a tap wrapper does here: a toast naming it.
std::function<void()> toast(const GalleryContext &context, const QString &what)
{
    std::weak_ptr<UIX> uix = context.uix;
    return [uix, what] {
        if (const auto u = uix.lock())
            u->showToast(what);
    };
}

QWidget *buildLists(const GalleryContext &context)
{
    auto *page = new GalleryPage;

    const std::pair<const char *, SuperListState> states[] = {
        {"LOADING", SuperListState::LOADING},
        {"EMPTY_DATA", SuperListState::EMPTY_DATA},
        {"ERROR", SuperListState::ERROR},
        {"TIMEOUT", SuperListState::TIMEOUT},
    };
    QList<QWidget *> statePages;
    for (const auto &[name, state] : states) {
        const QString title = QString::fromLatin1(name);
        statePages << panel(title, new ListStateView(state, context.texts, toast(context, title + ": retry")),
                            QSize(220, 340));
    }
    page->addRow(QStringLiteral("ListStateView: the page a list shows while it has no items"), statePages);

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
        auto *footer = new ListLoadFooter(status, context.texts, toast(context, title + ": load again"));
        footer->setFixedHeight(qRound(sd(60)));
        footerViews << panel(title, footer, QSize(220, qRound(sd(60)) + 30));
    }
    page->addRow(QStringLiteral("ListLoadFooter (60 high): the row under a list, by its next page's loading"),
                 footerViews);

    QLabel *icon = DialogBox::label(QStringLiteral("IconTap"), Font_Semibold_600(14), false);
    icon->setWordWrap(false);
    page->addRow(QStringLiteral("X_Circle (10): the engine's connection dots; IconTap: shrinks while pressed"),
                 {new X_Circle(QColor::fromRgba(0xFF00D40A), sd(10)), new X_Circle(QColor::fromRgba(0xFFE03E4E), sd(10)),
                  new IconTap(toast(context, QStringLiteral("IconTap: tapped")), icon)});
    return page;
}

} // namespace

GallerySection galleryLists()
{
    return {QStringLiteral("Lists"), &buildLists};
}
