#pragma once

#include "core/lang_img_key.h"
#include "core/lang_key.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QSize>

class I18N;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QWidget;

// The generation panel's shared look: its colours, its texts' fonts and its pictures, in design
// units through sd().
namespace PanelLook {

// Darker than the fields and boxes (0xFF414141, the drop-downs' fill), so they stand out.
inline const QColor page = QColor::fromRgba(0xFF303030);
inline const QColor box = QColor::fromRgba(0xFF414141);
inline const QColor field = QColor::fromRgba(0xFF414141);
inline const QColor divider = QColor::fromRgba(0xFF484848);
inline const QColor dimText = QColor::fromRgba(0xFFA7A7A7);
inline const QColor link = QColor::fromRgba(0xFF04F1F4);
inline const QColor progressTrack = QColor::fromRgba(0xFF3C3C3C);

// The panel's design size.
inline constexpr double designWidth = 350;
inline constexpr double designHeight = 672;
// The side margin of the list's sections.
inline constexpr double margin = 16;
// The width of a section's content between the margins, and the height of its fields.
inline constexpr double contentWidth = designWidth - 2 * margin;
inline constexpr double fieldHeight = 36;

int px(double designUnits);
QFont font(double designSize, int weight = QFont::Normal);
// The picture of a key at a size in design units (SVGs render sharp at any scale).
QPixmap picture(const I18N &texts, LangImgKey key, QSizeF designSize);
QLabel *label(const QString &text, double designSize, QColor colour = Qt::white, QWidget *parent = nullptr);
// A square picture of `side` design units.
QWidget *icon(const I18N &texts, LangImgKey key, double side);
// Layouts on `owner` without margins.
QHBoxLayout *row(QWidget *owner, double spacing = 0);
QVBoxLayout *column(QWidget *owner, double spacing = 0);
void setTextColour(QWidget *widget, QColor colour);
// The style sheet of a text field drawn on a box of the panel.
QString fieldStyle();

} // namespace PanelLook
