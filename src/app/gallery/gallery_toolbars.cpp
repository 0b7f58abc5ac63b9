/*
 * Stacks four sample title bars in one column, each under a caption that says where it is used.
 * The column comes from section(), and the finished box goes back without a parent, for the caller
 * to place and own.
 */
#include "app/gallery/gallery_toolbars.h"

#include "app/gallery/gallery_section_parts.h"
#include "core/i18n.h"
#include "ui/uix.h"
#include "ui/window/tool_bar.h"

#include <QVBoxLayout>
#include <QWidget>

using namespace GallerySectionParts;

QWidget *makeToolbarsGallerySection(const GalleryContext &context)
{
    QVBoxLayout *column = nullptr;
    QWidget *box = section(QStringLiteral("Title bars"), nullptr, &column);
    const std::shared_ptr<I18N> &language = context.texts;

    caption(column, QStringLiteral("Main bar of the generation frame (0xFF424242, fold as on macOS)"));
    MainToolbarOptions frame;
    frame.bgColor = QColor::fromRgba(ToolBar::titleBarColour);
    frame.platform = ToolbarPlatform::macOS;
    column->addWidget(ToolBar::mainToolbar(language, true, frame));

    caption(column, QStringLiteral("Main bar of the login page (black at 50 %, no fold)"));
    column->addWidget(ToolBar::mainToolbar(language, false));

    caption(column, QStringLiteral("Tool-window bar (title key engine_list, 30 high)"));
    // Without a language service the key's own name stands in as the title, so the page can still
    // be built.
    const QString title = language ? language->text(LangKey::engine_list) : QStringLiteral("engine_list");
    column->addWidget(ToolBar::subWindowToolbar(language, nullptr, title));

    caption(column, QStringLiteral("In-window dialog bar (20 high, closes the top dialog)"));
    column->addWidget(ToolBar::subDialogToolbar(language, context.uix));
    // Takes up the spare height, so the bars stay together at the top when the page is stretched.
    column->addStretch();
    return box;
}
