#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QLineEdit;

// How wide a one-line input must be to show a text whole. Below that width Qt scrolls the text to
// keep the caret in sight, so a centred "150" shows as "50" and a stored 107 as "07": a number box
// is sized from the widest value it can hold, in its own font, never from a guessed constant.
namespace LineEditFit {

// The least width at which `edit` shows each of `texts` whole: the widest text's advance in the
// edit's font with the caret and the glyphs' overhangs, the edit's own inner margin and text
// margins, and the border and padding its style (a style sheet too) puts around the text. Set the
// edit's font and style sheet first.
int widthToShow(const QLineEdit &edit, const QStringList &texts);

// The texts of every value of a range, min, min + step, ... up to max, as `text` writes a value.
QStringList rangeTexts(double min, double max, double step, const std::function<QString(double)> &text);

} // namespace LineEditFit
