#include "fusion/fusion_look.h"

#include "core/i18n.h"
#include "platform/font_families.h"
#include "platform/screen_adapter2.h"

#include <QIcon>
#include <QLabel>

namespace FusionLook {

int px(double designUnits)
{
    return qRound(sd(designUnits));
}

QFont font(double designSize, int weight)
{
    QFont f(QString::fromLatin1(FontFamilies::regular));
    f.setPixelSize(std::max(1, px(designSize)));
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

QPixmap picture(const I18N &texts, LangImgKey key, QSizeF designSize)
{
    return QIcon(texts.imgFile(key)).pixmap(QSize(px(designSize.width()), px(designSize.height())));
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

QLinearGradient accent(const QRectF &area)
{
    QLinearGradient gradient(area.topLeft(), area.topRight());
    gradient.setColorAt(0, accentStart);
    gradient.setColorAt(1, accentEnd);
    return gradient;
}

} // namespace FusionLook
