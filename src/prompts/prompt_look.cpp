/*
 * Turns design units into pixels, fonts, pictures and fills for the widgets of the prompt window.
 * Lengths go through px(), which the picture functions use as well, so equal design sizes give
 * equal pixel sizes. The functions keep no state between calls except the picture cache.
 */
#include "prompts/prompt_look.h"

#include "core/i18n.h"
#include "platform/screen_adapter2.h"
#include "ui/pictures/packaged_picture.h"
#include "ui/text_styles.h"

#include <QFontMetricsF>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QHash>

namespace PromptLook {

// Each length is rounded by itself, so a sum of rounded parts can differ from the rounded sum: at
// half a pixel per unit, px(9) + px(9) is 10 but px(18) is 9.
int px(double designUnits)
{
    return qRound(sd(designUnits));
}

QFont font(double designSize)
{
    return Font_Regular_400(Qt::white, designSize).font;
}

// The key is the file name with the size in pixels, so another language's file or another scale
// gets its own entry. Entries are not removed, and the cache has no lock, so call this from the
// GUI thread only.
QPixmap picture(const I18N &texts, LangImgKey key, QSizeF designSize)
{
    // Tiles and chips draw their marks on every paint: each picture is read once per size.
    static QHash<QPair<QString, QSize>, QPixmap> cache;
    const QSize size(px(designSize.width()), px(designSize.height()));
    const QString file = texts.imgFile(key);
    const auto found = cache.constFind({file, size});
    if (found != cache.constEnd())
        return *found;
    const QPixmap made = packagedIcon(file).pixmap(size);
    cache.insert({file, size}, made);
    return made;
}

// The size is fixed even without texts, so the layout keeps the picture's place.
QLabel *pictureLabel(const I18N *texts, LangImgKey key, QSizeF designSize)
{
    auto *label = new QLabel;
    label->setFixedSize(px(designSize.width()), px(designSize.height()));
    if (texts)
        label->setPixmap(picture(*texts, key, designSize));
    return label;
}

// The colours are laid out in the coordinates of the box, so pass the box that is painted.
QLinearGradient accent(const QRectF &box, bool vertical)
{
    QLinearGradient gradient(box.topLeft(), vertical ? box.bottomLeft() : box.topRight());
    gradient.setColorAt(0, accentStart);
    gradient.setColorAt(1, accentEnd);
    return gradient;
}

// With accentFill the colour is ignored. The painter is left without a pen, so a caller that draws
// text afterwards has to set one.
void fillRounded(QPainter &painter, const QRectF &box, double radiusPx, const QColor &fill, bool accentFill)
{
    painter.setPen(Qt::NoPen);
    if (accentFill)
        painter.setBrush(accent(box));
    else
        painter.setBrush(fill);
    painter.drawRoundedRect(box, radiusPx, radiusPx);
}

QScrollArea *scroller(QWidget *content)
{
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    // The style sheet below finds the content by this name, which replaces any name it had. The
    // scroll area takes ownership of the content in setWidget().
    content->setObjectName(QStringLiteral("scrolledContent"));
    scroll->setStyleSheet(QStringLiteral(
        "QScrollArea, QWidget#qt_scrollarea_viewport, QWidget#scrolledContent { background: transparent; }"
        "QScrollBar:vertical { background: transparent; width: 6px; margin: 0; }"
        "QScrollBar::handle:vertical { background: #6E6E6E; border-radius: 3px; min-height: 30px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    return scroll;
}

// Expects fromSize to be no smaller than toSize; otherwise no size is tried and the result stays
// empty.
FittedText fitText(const QString &text, double widthPx, double fromSize, double toSize, int maxLines)
{
    const int flags = Qt::TextWordWrap | Qt::TextWrapAnywhere;
    FittedText fitted;
    for (double size = fromSize; size >= toSize; size -= 1) {
        fitted.font = font(size);
        const QFontMetricsF metrics(fitted.font);
        const QRectF bounds = metrics.boundingRect(QRectF(0, 0, widthPx, 1e6), flags, text);
        fitted.size = bounds.size();
        // The half pixel allows for rounding. With a line spacing of 20 and two lines the limit is
        // 40.5: a height of 40 is taken, while 60 moves on to the next smaller size.
        if (bounds.height() <= metrics.lineSpacing() * maxLines + 0.5)
            break;
    }
    // At the smallest size a text longer than its lines stays cut to them.
    const QFontMetricsF metrics(fitted.font);
    fitted.size.setHeight(std::min(fitted.size.height(), metrics.lineSpacing() * maxLines));
    fitted.size.setWidth(std::min(fitted.size.width(), widthPx));
    return fitted;
}

} // namespace PromptLook
