/*
 * Draws one tab of two kinds and runs its callback on a tap. The constructor settles the font and
 * the shown text once, and sizeHint() and paintEvent() both work from these, so the geometry in
 * the two has to agree. A tap does not select the tab by itself; the owner does that through
 * setSelected().
 */
#include "prompts/prompt_library_tab.h"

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

// The widest a name may be before it is cut (a category) or shrunk (a sub-category).
constexpr double nameRoom = 150;
constexpr double barHeight = 40;

} // namespace

PromptLibraryTab::PromptLibraryTab(Kind kind, QString name, std::shared_ptr<const I18N> texts, std::function<void()> onTap,
                                   QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_name(std::move(name))
    , m_texts(std::move(texts))
    , m_onTap(std::move(onTap))
{
    if (m_kind == Kind::category) {
        m_font = PromptLook::font(17);
        m_shown = QFontMetricsF(m_font).elidedText(m_name, Qt::ElideRight, sd(nameRoom));
    } else {
        // Tries whole sizes from 17 down to 12 and stops at the first that fits. A name 180 units
        // wide at 17 takes about 159 at 15 and 148 at 14, so it ends at 14.
        for (double size = 17; size >= 12; size -= 1) {
            m_font = PromptLook::font(size);
            if (QFontMetricsF(m_font).horizontalAdvance(m_name) <= sd(nameRoom))
                break;
        }
        // Changes nothing for a name that fits; one still too wide at size 12 is cut with an
        // ellipsis.
        m_shown = QFontMetricsF(m_font).elidedText(m_name, Qt::ElideRight, sd(nameRoom));
    }
    setCursor(Qt::PointingHandCursor);
    // sizeHint() reads the font and the shown text, so both must be set before this.
    setFixedSize(sizeHint());
}

void PromptLibraryTab::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

QSize PromptLibraryTab::sizeHint() const
{
    const int text = qCeil(QFontMetricsF(m_font).horizontalAdvance(m_shown));
    if (m_kind == Kind::category)
        // 6 before the tab, 9 either side of the name, 6 to the separator, the separator.
        return QSize(px(6) + px(9) + text + px(9) + px(6) + px(2), px(barHeight));
    // A short name still gets 33, the width of the underline, and 22 of space follow. At one pixel
    // per unit a name of 20 makes a tab of 55, a name of 80 one of 102.
    return QSize(std::max(text, px(33)) + px(22), px(barHeight));
}

void PromptLibraryTab::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF metrics(m_font);
    painter.setFont(m_font);
    painter.setPen(Qt::white);
    if (m_kind == Kind::category) {
        const double textWidth = metrics.horizontalAdvance(m_shown);
        // Uses the same 6 and twice 9 as sizeHint(); changing them in one place only would shift
        // the separator out of the tab.
        const QRectF face(px(6), px(4), px(9) * 2 + textWidth, height() - px(8));
        if (m_selected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(PromptLook::accent(face, true));
            painter.drawRoundedRect(face, sd(4), sd(4));
            painter.setPen(Qt::white);
        }
        painter.drawText(face, Qt::AlignCenter, m_shown);
        if (m_texts) {
            // The pixmap's height counts device pixels, so it is divided by the pixel ratio before
            // centring.
            const QPixmap line = PromptLook::picture(*m_texts, LangImgKey::ic_prompt_tab_item_line, {2, 30});
            painter.drawPixmap(QPointF(face.right() + px(6), (height() - line.height() / line.devicePixelRatio()) / 2), line);
        }
        return;
    }
    // Leaves out the 22 on the right, so the name and its underline are centred over each other
    // and not in the whole tab. At a height of 40 the text ends at 31 and the underline starts at
    // 34.
    const QRectF textBox(0, 0, width() - px(22), height() - px(9));
    painter.drawText(textBox, Qt::AlignHCenter | Qt::AlignBottom, m_shown);
    if (m_selected && m_texts) {
        const QPixmap underline = PromptLook::picture(*m_texts, LangImgKey::ic_tab_select_btm_line, {33, 3});
        const double x = (textBox.width() - underline.width() / underline.devicePixelRatio()) / 2;
        painter.drawPixmap(QPointF(x, height() - px(9) + px(3)), underline);
    }
}

void PromptLibraryTab::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void PromptLibraryTab::mouseReleaseEvent(QMouseEvent *event)
{
    // A tap needs the left button pressed on the tab and released inside it; dragging off before
    // the release cancels it.
    const bool tapped = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (tapped && m_onTap)
        ValidHit::run(m_onTap);
}

#include "moc_prompt_library_tab.cpp"
