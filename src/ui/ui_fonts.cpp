#include "ui/ui_fonts.h"

#include "platform/font_families.h"
#include "platform/screen_adapter2.h"

namespace {

QFont styled(double designSize, int weight)
{
    QFont font(QString::fromLatin1(FontFamilies::regular));
    // Pixel sizes, not points: design units are logical pixels, whatever the display's DPI.
    font.setPixelSize(qMax(1, qRound(sd(designSize))));
    font.setWeight(QFont::Weight(weight));
    return font;
}

} // namespace

namespace UiFonts {

QFont regular(double designSize)
{
    return styled(designSize, 400);
}

QFont medium(double designSize)
{
    return styled(designSize, 700);
}

} // namespace UiFonts
