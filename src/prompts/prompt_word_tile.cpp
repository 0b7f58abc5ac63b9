/*
 * Measures, paints and hit-tests a word tile without child widgets. The constructor fits both
 * texts once, and sizeHint, painting and the mark rectangles all build on those sizes and the same
 * insets, so a change to one must be matched in the others. setSelected supplies the selection and
 * weight, which decide whether there are marks and which are active. A mouse release is turned
 * into an action by position and passed to the callback through ValidHit.
 */
#include "prompts/prompt_word_tile.h"

#include "core/i18n.h"
#include "platform/screen_adapter2.h"
#include "prompts/prompt_word_edit_state.h"
#include "ui/controls/valid_hit.h"

#include <QtMath>
#include <QMouseEvent>
#include <QPainter>

namespace {

using PromptLook::px;

// Design units, scaled with sd or px where they are used.
constexpr double insetLeft = 10;
constexpr double insetTop = 10;
constexpr double insetRight = 6;
constexpr double insetBottom = 10;
constexpr double lineGap = 6;
constexpr double markSide = 18;
constexpr double markGap = 12;
constexpr double radius = 6;
constexpr int maxLines = 10;

} // namespace

PromptWordTile::PromptWordTile(PromptWordListItem word, double textWidthPx, std::shared_ptr<const I18N> texts,
                               std::function<void(Action)> onAction, QWidget *parent)
    : QWidget(parent)
    , m_word(std::move(word))
    , m_texts(std::move(texts))
    , m_onAction(std::move(onAction))
    , m_name(PromptLook::fitText(m_word.name, textWidthPx, 15, 12, maxLines))
    , m_key(PromptLook::fitText(m_word.key, textWidthPx, 14, 12, maxLines))
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

void PromptWordTile::setSelected(bool selected, int weight)
{
    if (selected == m_selected && weight == m_weight)
        return;
    // Only the selection affects the size; a new weight just changes the look of the marks. The
    // owner has to lay the tiles out again after a size change.
    const bool resize = selected != m_selected;
    m_selected = selected;
    m_weight = weight;
    if (resize)
        setFixedSize(sizeHint());
    update();
}

bool PromptWordTile::raiseActive() const
{
    return m_weight < PromptWordEditState::maxLevel;
}

bool PromptWordTile::lowerActive() const
{
    return m_weight >= 1;
}

// At a scale of 1, a name of 60 x 20 and a key of 100 x 36 give a width of 10 + 100 + 6 = 116 and
// a height of 10 + 20 + 6 + 36 + 10 = 82. Selecting adds 12 + 18, making the width 146.
QSize PromptWordTile::sizeHint() const
{
    const double textWidth = std::max(m_name.size.width(), m_key.size.width());
    // A word without a name loses the line gap too, as in paintEvent.
    const double textHeight = m_name.size.height() + (m_word.name.isEmpty() ? 0 : sd(lineGap)) + m_key.size.height();
    double width = sd(insetLeft) + textWidth + sd(insetRight);
    double height = sd(insetTop) + textHeight + sd(insetBottom);
    if (m_selected) {
        width += sd(markGap) + sd(markSide);
        height = std::max(height, sd(insetTop) + 2 * sd(markSide) + sd(lineGap) + sd(insetBottom));
    }
    // Rounded up so that no fraction of the text is cut off.
    return QSize(qCeil(width), qCeil(height));
}

QRect PromptWordTile::raiseMark() const
{
    if (!m_selected)
        return {};
    // Counted from the right edge, so it depends on the size set for the selected state: at a
    // width of 146 the mark starts at x = 122.
    return QRect(width() - px(insetRight) - px(markSide), px(insetTop), px(markSide), px(markSide));
}

QRect PromptWordTile::lowerMark() const
{
    if (!m_selected)
        return {};
    // One mark and one gap further down: from y = 10 to 10 + 18 + 6 = 34.
    return raiseMark().translated(0, px(markSide) + px(lineGap));
}

void PromptWordTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    PromptLook::fillRounded(painter, QRectF(rect()), sd(radius), PromptLook::tile, m_selected);
    painter.setPen(Qt::white);
    // Breaking anywhere lets a long run without spaces wrap inside the tile.
    const int flags = Qt::TextWordWrap | Qt::TextWrapAnywhere | Qt::AlignLeft | Qt::AlignTop;
    double y = sd(insetTop);
    if (!m_word.name.isEmpty()) {
        painter.setFont(m_name.font);
        // The extra pixel of width leaves slack for rounding, which could otherwise wrap the text
        // onto one more line than was measured.
        painter.drawText(QRectF(sd(insetLeft), y, m_name.size.width() + 1, m_name.size.height()), flags, m_word.name);
        y += m_name.size.height() + sd(lineGap);
    }
    painter.setFont(m_key.font);
    painter.drawText(QRectF(sd(insetLeft), y, m_key.size.width() + 1, m_key.size.height()), flags, m_word.key);
    if (m_selected && m_texts) {
        // The marks' accent strokes would vanish on the tile's accent: each sits on a white disc,
        // dimmed while the mark is inactive.
        painter.setPen(Qt::NoPen);
        for (const auto &[box, active] : {std::pair{raiseMark(), raiseActive()}, std::pair{lowerMark(), lowerActive()}}) {
            painter.setBrush(QColor(255, 255, 255, active ? 235 : 110));
            // The half-pixel inset keeps the smoothed edge of the disc inside its box.
            painter.drawEllipse(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5));
        }
        const QSizeF mark(markSide, markSide);
        painter.drawPixmap(raiseMark(), PromptLook::picture(*m_texts, raiseActive() ? LangImgKey::ic_prompt_word_add_1
                                                                                  : LangImgKey::ic_prompt_word_add_0, mark));
        painter.drawPixmap(lowerMark(), PromptLook::picture(*m_texts, lowerActive() ? LangImgKey::ic_prompt_word_del_1
                                                                                  : LangImgKey::ic_prompt_word_del_0, mark));
    }
}

// Without selection both rectangles are empty and contain no point, so the result is tap. The gap
// between the two marks counts as tap too.
PromptWordTile::Action PromptWordTile::actionAt(const QPoint &point) const
{
    if (raiseMark().contains(point))
        return Action::raise;
    if (lowerMark().contains(point))
        return Action::lower;
    return Action::tap;
}

void PromptWordTile::mousePressEvent(QMouseEvent *event)
{
    // A press of another button clears the flag, so a left click it interrupts is dropped.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void PromptWordTile::mouseReleaseEvent(QMouseEvent *event)
{
    // Leaving the tile before letting go cancels the tap. The point of release, not of the press,
    // selects the action below.
    const bool tapped = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (!tapped || !m_onAction)
        return;
    const Action action = actionAt(event->position().toPoint());
    // An inactive mark does nothing, and is not a tap on the tile either.
    if ((action == Action::raise && !raiseActive()) || (action == Action::lower && !lowerActive()))
        return;
    ValidHit::run([this, action] { m_onAction(action); });
}

#include "moc_prompt_word_tile.cpp"
