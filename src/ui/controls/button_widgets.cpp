/*
 * Builds pill buttons by filling in a PillButton::Look and handing it over with the text and the
 * tap callback. Sizes and margins are scaled with sd here, so callers pass them unscaled. The two
 * primary buttons share one helper and set just a face, while CommonButton lays a face over a
 * larger ring and picks both decorations by the number of colours given.
 */
#include "ui/controls/button_widgets.h"

#include "platform/screen_adapter2.h"
#include "ui/controls/pill_button.h"

namespace {

QMarginsF scaled(QMarginsF margin)
{
    return QMarginsF(sd(margin.left()), sd(margin.top()), sd(margin.right()), sd(margin.bottom()));
}

PillButton *primary(const QString &text, double height, QMarginsF margin, std::function<void()> onTap, double width,
                    QWidget *parent, PillDecoration face, TextStyle style)
{
    PillButton::Look look;
    // No ring or text width is set, so the defaults of Look stand for them.
    look.faceSize = QSizeF(sd(width), sd(height));
    look.face = std::move(face);
    look.textStyle = std::move(style);
    look.margin = scaled(margin);
    return new PillButton(text, std::move(look), std::move(onTap), parent);
}

} // namespace

namespace ButtonWidgets {

PillButton *primaryActiveButton(const QString &text, double height, QMarginsF margin, std::function<void()> onTap,
                                double width, QWidget *parent)
{
    PillDecoration face;
    face.fill = {activeStart, activeEnd};
    face.edgeWidth = sd(2);
    return primary(text, height, margin, std::move(onTap), width, parent, std::move(face),
                   Font_Semibold_600(18));
}

PillButton *primaryNegativeGreyButton(const QString &text, double height, QMarginsF margin,
                                      std::function<void()> onTap, double width, QWidget *parent)
{
    PillDecoration face;
    face.fill = {QColor::fromRgba(0xFFFAFAFA), QColor::fromRgba(0xFFC3C3C3)};
    // No family of its own: the window's default font, at the button's size and weight.
    TextStyle style;
    // QFont rejects a pixel size of 0 or less, so a very small scale is held at 1.
    style.font.setPixelSize(qMax(1, qRound(sd(18))));
    style.font.setWeight(QFont::Bold);
    style.color = QColor::fromRgba(0xFF696969);
    return primary(text, height, margin, std::move(onTap), width, parent, std::move(face), std::move(style));
}

PillButton *CommonButton(const QString &text, const QList<QColor> &bgColors, const QList<QColor> &borderColors,
                         double height, std::function<void()> onTap, const TextStyle &textStyle, double width,
                         QWidget *parent)
{
    PillButton::Look look;
    // With sd leaving numbers as they are, a button of 200 by 48 gets a ring of 203 by 51 and a
    // face of 197 by 45, so 3 of the ring show on each side. The text may be 170 wide.
    look.ringSize = QSizeF(sd(width) + sd(3), sd(height) + sd(3));
    look.ring = borderDecoration(borderColors);
    look.faceSize = QSizeF(sd(width) - sd(3), sd(height) - sd(3));
    look.face = bgDecoration(bgColors);
    look.textWidth = sd(width) - sd(30);
    look.textStyle = textStyle;
    return new PillButton(text, std::move(look), std::move(onTap), parent);
}

PillDecoration bgDecoration(const QList<QColor> &colors)
{
    PillDecoration decoration;
    if (colors.size() >= 2) {
        // The edge and the shadow are transparent: the gradient alone shows.
        decoration.fill = colors;
        decoration.edgeWidth = sd(2);
        return decoration;
    }
    // A shadow of the colour with a spread of 1 under an edge of the same colour: one solid pill.
    const QColor color = colors.isEmpty() ? QColor(Qt::white) : colors.first();
    decoration.fill = {color};
    decoration.spread = sd(1);
    decoration.edgeColor = color;
    // With no colours the pill is white with an edge of 2; with one colour the edge is 1.
    decoration.edgeWidth = colors.isEmpty() ? sd(2) : sd(1);
    return decoration;
}

PillDecoration borderDecoration(const QList<QColor> &colors)
{
    PillDecoration decoration;
    // Handled first, because first() below needs at least one colour. The fill is left as it is by
    // default.
    if (colors.isEmpty()) {
        decoration.rectangular = true;
        return decoration;
    }
    if (colors.size() >= 2) {
        decoration.fill = colors;
        // The ring's gradient sets its direction explicitly, whereas bgDecoration keeps the
        // default one.
        decoration.direction = PillDecoration::Direction::topToBottom;
        decoration.edgeColor = Qt::white;
        return decoration;
    }
    // The single colour serves as fill, spread and edge, as in bgDecoration, but the edge keeps
    // its default width.
    decoration.fill = {colors.first()};
    decoration.spread = sd(1);
    decoration.edgeColor = colors.first();
    return decoration;
}

} // namespace ButtonWidgets
