/*
 * Works out the key's font, the shortened texts and the fixed size once per word in measure();
 * painting and hit testing then derive their rectangles from these. The constructor and setWord()
 * are what run it. A tap is a left press and release inside the chip, and it only calls one of the
 * actions; the chip changes its look when its owner calls setWord().
 */
#include "prompts/prompt_word_chip.h"

#include "core/i18n.h"
#include "platform/screen_adapter2.h"
#include "prompts/prompt_look.h"
#include "ui/controls/valid_hit.h"

#include <QtMath>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

namespace {

using PromptLook::px;

constexpr double padding = 8;
constexpr double rowGap = 6;
constexpr double deleteSide = 14;
constexpr double chipMarkSide = 18;
constexpr double chipMarkGap = 6;
constexpr double chipRadius = 6;
constexpr double keySize = 14;
constexpr double smallestKeySize = 10;
constexpr double nameSize = 12;

} // namespace

PromptWordChip::PromptWordChip(PromptWordListItem word, int index, int maxWidthPx, std::shared_ptr<const I18N> texts,
                               Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_word(std::move(word))
    , m_index(index)
    , m_maxWidth(maxWidthPx)
    , m_texts(std::move(texts))
    , m_actions(std::move(actions))
    , m_nameFont(PromptLook::font(nameSize))
{
    // Comes after the members are set, as the room for the key depends on whether there is a
    // remove action.
    measure();
}

void PromptWordChip::setWord(const PromptWordListItem &word, int index)
{
    // Stored before the comparison: when an earlier word is removed, the same word moves to a new
    // position, and the remove action must send that one.
    m_index = index;
    if (word == m_word)
        return;
    m_word = word;
    measure();
    update();
}

void PromptWordChip::measure()
{
    // The key shrinks to fit one line of the chip's widest; a key too long even then is elided.
    const int room = m_maxWidth - 2 * px(padding) - (m_actions.remove ? px(deleteSide) + px(chipMarkGap) : 0);
    // Tries 14, 13, 12, 11 and 10. If none fits, the font stays at 10 and the elision below
    // shortens the key; if one fits, the key comes through unchanged.
    for (double size = keySize; size >= smallestKeySize; size -= 1) {
        m_keyFont = PromptLook::font(size);
        if (QFontMetricsF(m_keyFont).horizontalAdvance(m_word.key) <= room)
            break;
    }
    const QFontMetricsF keyMetrics(m_keyFont);
    m_shownKey = keyMetrics.elidedText(m_word.key, Qt::ElideRight, room);
    m_keyWidth = qCeil(keyMetrics.horizontalAdvance(m_shownKey));
    // The translate mark is always part of the second row, so its side and gap are taken off
    // whether or not there are actions.
    const int nameRoom = m_maxWidth - 2 * px(padding) - px(chipMarkSide) - px(chipMarkGap);
    m_shownName = QFontMetricsF(m_nameFont).elidedText(m_word.name, Qt::ElideRight, nameRoom);
    // Has to come last, as sizeHint() reads the font, the key's width and the shown name set
    // above.
    setFixedSize(sizeHint());
}

// The wider row sets the width, up to the chip's limit. At a scale of 1, a key 50 wide with a
// delete mark takes 50 + 6 + 14 = 70 and a name 30 wide takes 18 + 6 + 30 = 54, so the chip is 16
// + 70 = 86 wide.
QSize PromptWordChip::sizeHint() const
{
    const QFontMetricsF keyMetrics(m_keyFont);
    const int firstRow = std::max(qCeil(keyMetrics.height()), m_actions.remove ? px(deleteSide) : 0);
    const int firstWidth = m_keyWidth + (m_actions.remove ? px(chipMarkGap) + px(deleteSide) : 0);
    const int secondWidth = px(chipMarkSide) + (m_shownName.isEmpty() ? 0 : px(chipMarkGap) + qCeil(QFontMetricsF(m_nameFont).horizontalAdvance(m_shownName)));
    const int width = std::min(m_maxWidth, 2 * px(padding) + std::max(firstWidth, secondWidth));
    return QSize(width, 2 * px(padding) + firstRow + px(rowGap) + px(chipMarkSide));
}

QRect PromptWordChip::deleteMark() const
{
    if (!m_actions.remove)
        return {};
    // The same row height as in sizeHint() and paintEvent(), so the mark is centred on the key's
    // line.
    const int firstRow = std::max(qCeil(QFontMetricsF(m_keyFont).height()), px(deleteSide));
    return QRect(width() - px(padding) - px(deleteSide), px(padding) + (firstRow - px(deleteSide)) / 2, px(deleteSide),
                 px(deleteSide));
}

QRect PromptWordChip::translateMark() const
{
    return QRect(px(padding), height() - px(padding) - px(chipMarkSide), px(chipMarkSide), px(chipMarkSide));
}

void PromptWordChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    PromptLook::fillRounded(painter, QRectF(rect()), sd(chipRadius), PromptLook::chip, false);
    const QFontMetricsF keyMetrics(m_keyFont);
    const int firstRow = std::max(qCeil(keyMetrics.height()), m_actions.remove ? px(deleteSide) : 0);
    painter.setPen(Qt::white);
    painter.setFont(m_keyFont);
    painter.drawText(QRectF(px(padding), px(padding), m_keyWidth + 1, firstRow), Qt::AlignLeft | Qt::AlignVCenter, m_shownKey);
    // The marks need the language tables; without them the chip shows just its background and key.
    if (!m_texts)
        return;
    if (m_actions.remove)
        painter.drawPixmap(deleteMark(), PromptLook::picture(*m_texts, LangImgKey::ic_prompt_right_close, {deleteSide, deleteSide}));
    const QRect mark = translateMark();
    painter.drawPixmap(mark, PromptLook::picture(*m_texts, LangImgKey::ic_prompt_translate, {chipMarkSide, chipMarkSide}));
    painter.setPen(PromptLook::dimText);
    painter.setFont(m_nameFont);
    // QRect::right() is the last column inside the mark, hence the 1 added. The rectangle runs
    // past the chip's edge, but measure() has already cut the name to fit.
    painter.drawText(QRect(mark.right() + 1 + px(chipMarkGap), mark.top(), width(), mark.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     m_shownName);
}

void PromptWordChip::mousePressEvent(QMouseEvent *event)
{
    // A press of another button clears the flag, so a tap needs both its press and its release to
    // be the left button's.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void PromptWordChip::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    const bool tapped = m_pressed && event->button() == Qt::LeftButton && rect().contains(point);
    m_pressed = false;
    if (!tapped)
        return;
    // Each mark takes taps up to 4 pixels beyond its edges. Without a remove action deleteMark()
    // is a null rectangle, which once widened still covers the chip's top left corner; the test of
    // the action keeps a tap there from calling an empty function.
    if (deleteMark().adjusted(-4, -4, 4, 4).contains(point) && m_actions.remove) {
        ValidHit::run([this] { m_actions.remove(m_index); });
    } else if (translateMark().adjusted(-4, -4, 4, 4).contains(point) && m_actions.translate && m_word.name.isEmpty()) {
        ValidHit::run([this] { m_actions.translate(m_word.key); });
    }
}

#include "moc_prompt_word_chip.cpp"
