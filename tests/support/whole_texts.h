#pragma once

#include <QStringList>

#include <functional>
#include <string>

class I18N;
class QLineEdit;

// Whether a one-line input shows a text whole, judged on its pixels: the columns the text inks as
// the input paints it at its present size and place in its window, against the columns the same
// text inks drawn freely in the input's font. A text the input scrolls or clips ("150" shown as
// "50") inks fewer.
namespace WholeTexts {

// The texts `edit` cannot show whole, its hint among them when it has one, one
// "text: N of M columns" a line, and a line when a parent shows only part of the edit; empty when
// it shows every one. The edit keeps its text and hint.
std::string cut(QLineEdit &edit, const QStringList &texts);

// Runs `body` at each display scale a box must hold its texts at (1, 1.0227 as on a 1920 x 1080
// display, and 1.5; the window's own factor of 0.8 on top) and in each language `texts` loads,
// tracing both; `body` makes what it checks, as the scale and texts read when it is made. The scale
// is as it was afterwards.
void acrossScalesAndLanguages(I18N &texts, const std::function<void(double scale)> &body);

} // namespace WholeTexts
