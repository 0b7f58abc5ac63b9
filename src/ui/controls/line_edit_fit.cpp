#include "ui/controls/line_edit_fit.h"

#include <QFontMetricsF>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

#include <cmath>

namespace {

// QLineEdit keeps this much room on each side of its text inside its contents (a constant of Qt's
// own line edit, not a style metric).
constexpr int lineEditInnerMargin = 2;

// What the edit's style takes around the text at any width: border, padding and frame.
int styleChrome(const QLineEdit &edit)
{
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.rect = QRect(0, 0, 1000, qMax(edit.height(), 1));
    option.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents = edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit);
    return option.rect.width() - contents.width();
}

} // namespace

namespace LineEditFit {

int widthToShow(const QLineEdit &edit, const QStringList &texts)
{
    const QFontMetricsF metrics(edit.font());
    qreal widest = 0;
    for (const QString &text : texts) {
        // A glyph may ink past its advance at either end (the font's worst glyph is no guide: it
        // would double a number's width).
        const QRectF ink = metrics.boundingRect(text);
        widest = qMax(widest, qMax(metrics.horizontalAdvance(text), ink.right()) - qMin<qreal>(0, ink.left()));
    }
    // The caret takes a pixel past the text's end.
    const int text = int(std::ceil(widest)) + 1;
    const QMargins margins = edit.textMargins();
    return text + 2 * lineEditInnerMargin + margins.left() + margins.right() + styleChrome(edit);
}

QStringList rangeTexts(double min, double max, double step, const std::function<QString(double)> &text)
{
    QStringList texts;
    if (!(step > 0) || max < min)
        return texts;
    // Counted in whole units of the step's last decimal: min + k * step in binary fractions
    // gives 0.29000000000000004 where the field stores and shows 0.29.
    double unit = 1;
    for (int decimals = 0; decimals < 9 && std::abs(step * unit - std::round(step * unit)) > 1e-9; ++decimals)
        unit *= 10;
    const double first = std::round(min * unit);
    const double stride = std::round(step * unit);
    const qint64 steps = qint64(std::llround((max - min) / step));
    for (qint64 k = 0; k <= steps; ++k)
        texts.append(text((first + double(k) * stride) / unit));
    return texts;
}

} // namespace LineEditFit
