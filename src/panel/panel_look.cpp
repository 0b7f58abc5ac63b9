/*
 * Turns design units into screen pixels through one conversion, px(), and builds the panel's
 * fonts, pictures and labels on it, so that they keep their proportions to each other on any
 * scale.
 */
#include "panel/panel_look.h"

#include "core/i18n.h"
#include "platform/font_families.h"
#include "platform/screen_adapter2.h"

#include <QIcon>
#include <QLabel>

namespace PanelLook {

int px(double designUnits)
{
    return qRound(sd(designUnits));
}

QFont font(double designSize, int weight)
{
    QFont f(QString::fromLatin1(FontFamilies::regular));
    // QFont refuses a pixel size of zero or less, which a very small scaled size could round to.
    f.setPixelSize(std::max(1, px(designSize)));
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

QPixmap picture(const I18N &texts, LangImgKey key, QSizeF designSize)
{
    const QSize size(px(designSize.width()), px(designSize.height()));
    return QIcon(texts.imgFile(key)).pixmap(size);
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

} // namespace PanelLook
