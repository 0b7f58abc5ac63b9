/*
 * Turns design sizes into ready text styles by passing each public function's weight and extras to
 * one shared helper, which scales the size to at least one whole pixel.
 */
#include "ui/text_styles.h"

#include "platform/font_families.h"
#include "platform/screen_adapter2.h"

#include <QFontMetricsF>

namespace {

TextStyle styled(QColor color, double size, int weight, TextDecoration decoration, std::optional<double> height)
{
    TextStyle style;
    style.font = QFont(QString::fromLatin1(FontFamilies::regular));
    // Pixel sizes, not points: design units are logical pixels, whatever the display's DPI.
    style.font.setPixelSize(qMax(1, qRound(sd(size))));
    style.font.setWeight(QFont::Weight(weight));
    style.font.setUnderline(decoration == TextDecoration::underline);
    style.font.setStrikeOut(decoration == TextDecoration::lineThrough);
    style.color = color;
    style.height = height;
    return style;
}

} // namespace

double TextStyle::lineHeight() const
{
    // The pixel size was scaled and rounded when the style was made, so a multiple of 1.5 on a
    // 14-pixel font gives 21 with no further sd().
    if (height)
        return *height * font.pixelSize();
    return QFontMetricsF(font).height();
}

TextStyle Font_Regular_400(QColor color, double size, TextDecoration decoration, std::optional<double> height)
{
    return styled(color, size, 400, decoration, height);
}

TextStyle Font_Semibold_600(const SemiboldArgs &args)
{
    TextStyle style = styled(args.color, args.fontSize, 500, args.decoration, args.height);
    // Spacing is a design length as well, so it is scaled like the size; at zero the font keeps
    // its default spacing.
    if (args.letterSpacing != 0)
        style.font.setLetterSpacing(QFont::AbsoluteSpacing, sd(args.letterSpacing));
    return style;
}

TextStyle Font_Semibold_600(double fontSize, QColor color)
{
    SemiboldArgs args;
    args.fontSize = fontSize;
    args.color = color;
    return Font_Semibold_600(args);
}

TextStyle Font_Medium_500(QColor color, double size)
{
    return styled(color, size, 700, TextDecoration::none, std::nullopt);
}
