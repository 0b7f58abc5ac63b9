#pragma once

#include "ui/controls/pill_decoration.h"
#include "ui/text_styles.h"

#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QString>

#include <functional>

class PillButton;
class QWidget;

// The program's pill buttons. Lengths and margins are design units (sd() is applied here); every
// button runs its tap action, when there is one, through the window's tap guard.
namespace ButtonWidgets {

inline const QColor activeStart = QColor::fromRgba(0xFF04F1F4);
inline const QColor activeEnd = QColor::fromRgba(0xFF5A87FE);
inline const QColor plainGrey = QColor::fromRgba(0xFF737373);

// The highlighted action: the cyan-to-blue gradient, white text.
PillButton *primaryActiveButton(const QString &text, double height, QMarginsF margin, std::function<void()> onTap,
                                double width, QWidget *parent = nullptr);
// The same box for an action that cannot run now: a light grey gradient, dark grey bold text.
PillButton *primaryNegativeGreyButton(const QString &text, double height, QMarginsF margin,
                                      std::function<void()> onTap, double width, QWidget *parent = nullptr);
// A face on an optional ring: the ring (width + 3) x (height + 3) behind a face (width - 3) x
// (height - 3), the text on one line in a box 30 narrower than the button.
PillButton *CommonButton(const QString &text, const QList<QColor> &bgColors, const QList<QColor> &borderColors,
                         double height, std::function<void()> onTap, const TextStyle &textStyle, double width,
                         QWidget *parent = nullptr);

// The face of a CommonButton: two or more colours a left-to-right gradient, one colour that
// colour, none white.
PillDecoration bgDecoration(const QList<QColor> &colors);
// The ring of a CommonButton: two or more colours a top-to-bottom gradient with a white hairline,
// one colour that colour, none nothing at all.
PillDecoration borderDecoration(const QList<QColor> &colors);

} // namespace ButtonWidgets
