#pragma once

#include <QColor>
#include <QFont>

#include <optional>

// A text's look: its font and colour, and the line height as a multiple of the font size when one
// is set. Sizes are design units (sd() is applied when the style is made).
struct TextStyle {
    QFont font;
    QColor color = Qt::white;
    std::optional<double> height;

    // The height one line takes: the font's own line height unless a multiple is set.
    double lineHeight() const;
};

enum class TextDecoration { none, underline, lineThrough };

// The three styles every text of the program is drawn in. Their names keep the design's labels,
// which do not match the weights they carry: "Semibold_600" is 500 and "Medium_500" is 700.
TextStyle Font_Regular_400(QColor color, double size, TextDecoration decoration = TextDecoration::none,
                           std::optional<double> height = std::nullopt);

struct SemiboldArgs {
    QColor color = Qt::white;
    TextDecoration decoration = TextDecoration::none;
    double fontSize = 14;
    std::optional<double> height;
    double letterSpacing = 0;
};
TextStyle Font_Semibold_600(const SemiboldArgs &args);
// The common case: a size and a colour, nothing else.
TextStyle Font_Semibold_600(double fontSize, QColor color = Qt::white);

TextStyle Font_Medium_500(QColor color, double size);
