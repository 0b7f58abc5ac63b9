/*
 * Helpers that build the panel's fonts, pictures, labels and layouts from sizes in design units.
 * Sizes pass through px, which scales them and rounds to whole pixels.
 */
#include "winkit/panel_look.h"

#include "core/i18n.h"
#include "platform/font_families.h"
#include "platform/screen_adapter2.h"
#include "ui/pictures/packaged_picture.h"
#include "ui/pictures/picture_icon.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

namespace PanelLook {

int px(double designUnits)
{
    // Each size is rounded alone, so parts may not add up to the whole: two of 5.4 pixels give 10,
    // one of 10.8 gives 11.
    return qRound(sd(designUnits));
}

QFont font(double designSize, int weight)
{
    QFont f(QString::fromLatin1(FontFamilies::regular));
    // Qt accepts only pixel sizes above 0, and a small scale could round down to 0.
    f.setPixelSize(std::max(1, px(designSize)));
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

QPixmap picture(const I18N &texts, LangImgKey key, QSizeF designSize)
{
    const QSize size(px(designSize.width()), px(designSize.height()));
    return packagedIcon(texts.imgFile(key)).pixmap(size);
}

QLabel *label(const QString &text, double designSize, QColor colour, QWidget *parent)
{
    auto *shown = new QLabel(text, parent);
    shown->setFont(font(designSize));
    QPalette colours = shown->palette();
    colours.setColor(QPalette::WindowText, colour);
    shown->setPalette(colours);
    return shown;
}

QWidget *icon(const I18N &texts, LangImgKey key, double side)
{
    // Made without a parent, so the caller must place it in a layout or give it one.
    return new PictureIcon(picture(texts, key, {side, side}), QSize(px(side), px(side)));
}

QHBoxLayout *row(QWidget *owner, double spacing)
{
    auto *layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(px(spacing));
    return layout;
}

QVBoxLayout *column(QWidget *owner, double spacing)
{
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(px(spacing));
    return layout;
}

void setTextColour(QWidget *widget, QColor colour)
{
    QPalette colours = widget->palette();
    // Both roles are set because labels draw with WindowText and input fields with Text.
    colours.setColor(QPalette::WindowText, colour);
    colours.setColor(QPalette::Text, colour);
    widget->setPalette(colours);
}

QString fieldStyle()
{
    // A style sheet's colour takes precedence over the palette, so setTextColour does not recolour
    // a field styled with this.
    return QStringLiteral("background: transparent; border: none; color: white; selection-background-color: #3AB0FA;");
}

} // namespace PanelLook
