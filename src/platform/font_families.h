#pragma once

#include <QStringList>

// The font families the program's texts name ("Alibaba-PuHuiTi-Regular" for every text style,
// "ComicNeue" for the root text style) are not installed on most machines. install() maps each of
// them to installed families that cover Chinese as well as Latin text, tried in order, so texts
// render with real glyphs wherever the program runs. Only the mapping is stored: nothing is loaded
// until a text is laid out, so the font warm-up at start keeps its head start.
namespace FontFamilies {

inline constexpr const char *regular = "Alibaba-PuHuiTi-Regular";
inline constexpr const char *rootText = "ComicNeue";
// The program's own font: the glyphs of its texts, cut from WenQuanYi Micro Hei (tools/ui-font).
inline constexpr const char *bundled = "Pixvane UI";
inline constexpr const char *bundledResource = ":/assets/fonts/pixvane-ui.ttf";

// The families tried for `family`, in order.
QStringList substitutesOf(const QString &family);

// Registers the substitutes of every named family with QFont. Needs the application object.
void install();

// Adds the program's own font to the font database, read in place from the program's resources.
// Call it before the first text is laid out, and where fontconfig is in use only once its
// configuration is loaded: the database reads that configuration to add a font (the font warm-up
// calls it on its worker, right after loading it). False where the font is not packaged or
// cannot be read.
bool addBundledFont();

} // namespace FontFamilies
