/*
 * Builds the titled block and the small captions that gallery pages are put together from.
 * section() hands the block's layout back through its out parameter, and callers give that same
 * layout to caption() and add their samples to it.
 */
#include "app/gallery/gallery_section_parts.h"

#include "ui/text_styles.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace GallerySectionParts {

QWidget *section(const QString &title, QWidget *parent, QVBoxLayout **column)
{
    auto *box = new QWidget(parent);
    // A plain child widget paints no background by default, so the Window colour set below shows
    // only with this flag.
    box->setAutoFillBackground(true);
    QPalette colours = box->palette();
    colours.setColor(QPalette::Window, QColor::fromRgba(0xFF535353));
    box->setPalette(colours);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(16, 12, 16, 16);
    layout->setSpacing(8);
    auto *heading = new QLabel(title, box);
    heading->setFont(Font_Medium_500(Qt::white, 18).font);
    heading->setStyleSheet(QStringLiteral("color: white;"));
    layout->addWidget(heading);
    *column = layout;
    return box;
}

void caption(QVBoxLayout *column, const QString &text)
{
    // Needs no parent here: adding it to the column gives it to the widget that owns the layout.
    auto *label = new QLabel(text);
    label->setFont(Font_Regular_400(Qt::white, 12).font);
    label->setStyleSheet(QStringLiteral("color: #A7A7A7;"));
    column->addSpacing(6);
    column->addWidget(label);
}

} // namespace GallerySectionParts
