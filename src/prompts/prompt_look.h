#pragma once

#include "core/lang_img_key.h"

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QPixmap>
#include <QRectF>
#include <QSizeF>
#include <QString>

class I18N;
class QPainter;
class QScrollArea;
class QWidget;

// The prompt words window's look: its colours, fonts, pictures and the one gradient that marks
// what is selected, in design units through sd().
namespace PromptLook {

inline const QColor page = QColor::fromRgba(0xFF535353);
// Behind the top tabs and the unselected top tab; the edit box, the chips' panel and the popup.
inline const QColor dark = QColor::fromRgba(0xFF3A3A3A);
inline const QColor band = QColor::fromRgba(0xFF717171);
inline const QColor tile = QColor::fromRgba(0xFF626262);
inline const QColor chip = QColor::fromRgba(0xFF4A4A4A);
inline const QColor frame = QColor::fromRgba(0xFF6E6E6E);
inline const QColor dimText = QColor::fromRgba(0xFFA7A7A7);
inline const QColor hint = QColor::fromRgba(0xFF9A9A9A);
inline const QColor accentStart = QColor::fromRgba(0xFF00F7F4);
inline const QColor accentEnd = QColor::fromRgba(0xFF5D84FF);

int px(double designUnits);
// The program's regular text at a design size.
QFont font(double designSize);
// The picture of a key at a size in design units.
QPixmap picture(const I18N &texts, LangImgKey key, QSizeF designSize);
// The accent gradient across `box`: left to right, or top to bottom.
QLinearGradient accent(const QRectF &box, bool vertical = false);
// Fills a rounded box with the accent (left to right) or a colour.
void fillRounded(QPainter &painter, const QRectF &box, double radiusPx, const QColor &fill, bool accentFill);

// A frameless, see-through area that scrolls `content` up and down, with a thin dark bar.
QScrollArea *scroller(QWidget *content);

// A text that shrinks to fit: the largest pixel size from `fromSize` down to `toSize` (design
// sizes) at which `text` takes at most `maxLines` lines of `widthPx`; the smallest when none does.
struct FittedText {
    QFont font;
    QSizeF size;
};
FittedText fitText(const QString &text, double widthPx, double fromSize, double toSize, int maxLines);

} // namespace PromptLook
