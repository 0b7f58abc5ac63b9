/*
 * Paints one line of the history: a label on a translucent badge, then the prompt text with
 * matched terms coloured. setLine() splits the text into pieces once and asks for a repaint;
 * paintEvent() lays the pieces side by side until one no longer fits.
 */
#include "prompts/history_prompt_line.h"

#include "prompts/prompt_look.h"

#include <QPainter>

using PromptLook::px;

const QColor HistoryPromptLine::matchColour = QColor::fromRgba(0xFFFF4D4F);

HistoryPromptLine::HistoryPromptLine(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(px(21));
    // Ignored makes the layout disregard the hinted width, so a long prompt cannot widen its
    // container.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void HistoryPromptLine::setLine(const QString &label, const QString &text, const QStringList &terms)
{
    m_label = label;
    // Without terms the whole text is one unmatched piece, so painting needs no separate case.
    m_pieces = terms.isEmpty() ? QList<TextRichBuilder::Piece>{{text, false}} : TextRichBuilder::build(terms, text);
    update();
}

QSize HistoryPromptLine::sizeHint() const
{
    return {px(200), px(21)};
}

void HistoryPromptLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF badge(0, 0, px(40), px(21));
    // Keeps the 0.4 opacity to the badge; the label and text are drawn at full opacity.
    painter.save();
    painter.setOpacity(0.4);
    PromptLook::fillRounded(painter, badge, px(4), Qt::transparent, true);
    painter.restore();
    painter.setPen(Qt::white);
    painter.setFont(PromptLook::font(15));
    painter.drawText(badge, Qt::AlignCenter, m_label);

    QFont font = PromptLook::font(15);
    font.setWeight(QFont::Medium);
    painter.setFont(font);
    // Taken after the weight is set, so the widths match the font that is drawn.
    const QFontMetrics metrics(font);
    const QString ellipsis(QChar(0x2026));
    double x = badge.right() + px(8);
    const double right = width();
    for (const TextRichBuilder::Piece &piece : m_pieces) {
        painter.setPen(piece.matched ? matchColour : QColor(Qt::white));
        const int advance = metrics.horizontalAdvance(piece.text);
        if (x + advance <= right) {
            painter.drawText(QRectF(x, 0, advance + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, piece.text);
            x += advance;
            continue;
        }
        // Cut at any character, not only between words: prompts are long runs of commas.
        const QString cut = metrics.elidedText(piece.text, Qt::ElideRight, int(right - x));
        // When not even a shortened piece fits, the ellipsis alone still marks the cut.
        const QString shown = cut.isEmpty() ? ellipsis : cut;
        painter.drawText(QRectF(x, 0, right - x, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
        break;
    }
}

#include "moc_history_prompt_line.cpp"
