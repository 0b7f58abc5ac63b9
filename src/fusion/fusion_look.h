#pragma once

#include "core/lang_img_key.h"

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QPixmap>
#include <QRectF>
#include <QSizeF>

class I18N;
class QPainter;

// The art fusion window's shared look: its colours and the accent gradient that marks what is
// selected; lengths in design units through sd().
namespace FusionLook {

inline const QColor accentStart = QColor::fromRgb(0x04, 0xF1, 0xF4);
inline const QColor accentEnd = QColor::fromRgb(0x5A, 0x87, 0xFE);
// The tiles without a picture and the style box of the sheet.
inline const QColor tile = QColor::fromRgba(0xFF2F2F2F);
inline const QColor box = QColor::fromRgba(0xFF3A3A3A);
// The band the style strip lies in.
inline const QColor band = QColor::fromRgba(0xFF262626);

int px(double designUnits);
// The program's regular font at a design size.
QFont font(double designSize);
// The packaged picture of a key, drawn at a size in design units with the pixels of a display of
// `pixelRatio` (without one, the highest of the screens' ratios).
QPixmap picture(const I18N &texts, LangImgKey key, QSizeF designSize, qreal pixelRatio = 0);
// The accent gradient from the left to the right edge of `area`.
QLinearGradient accent(const QRectF &area);
// The 1 px accent frame of a chosen tile filling `area`, its corners of `radius` pixels.
void paintAccentFrame(QPainter &painter, const QRectF &area, double radius);

} // namespace FusionLook
