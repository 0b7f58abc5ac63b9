/*
 * Provides the sizes, font, pictures and accent drawing that the window's widgets share, so that
 * they scale and look alike.
 */
#include "fusion/fusion_look.h"

#include "core/i18n.h"
#include "platform/screen_adapter2.h"
#include "ui/pictures/packaged_picture.h"
#include "ui/text_styles.h"

#include <QPainter>
#include <QPainterPath>

namespace FusionLook {

int px(double designUnits)
{
    return qRound(sd(designUnits));
}

QFont font(double designSize)
{
    return Font_Regular_400(Qt::white, designSize).font;
}

QPixmap picture(const I18N &texts, LangImgKey key, QSizeF designSize, qreal pixelRatio)
{
    return packagedPicture(texts.imgFile(key), QSize(px(designSize.width()), px(designSize.height())), pixelRatio,
                           Qt::IgnoreAspectRatio);
}

QLinearGradient accent(const QRectF &area)
{
    QLinearGradient gradient(area.topLeft(), area.topRight());
    gradient.setColorAt(0, accentStart);
    gradient.setColorAt(1, accentEnd);
    return gradient;
}

void paintAccentFrame(QPainter &painter, const QRectF &area, double radius)
{
    QPainterPath frame;
    // The inset of half a pixel keeps the 1 px line inside `area`: with a left edge at 0 the line
    // is centred on 0.5 and covers 0 to 1.
    frame.addRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.setPen(QPen(QBrush(accent(area)), 1));
    // drawPath also fills with the painter's current brush, so the caller must have none set; the
    // pen stays changed afterwards.
    painter.drawPath(frame);
}

} // namespace FusionLook
