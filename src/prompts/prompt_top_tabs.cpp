/*
 * Paints both tabs by hand and turns a left release over one of them into a call of the tap
 * callback with its index. A tap does not move the selection itself: the tabs look the same until
 * setSelected() is called. Painting and hit testing both use tabRect(), so they agree on where a
 * tab lies.
 */
#include "prompts/prompt_top_tabs.h"

#include "core/i18n.h"
#include "platform/screen_adapter2.h"
#include "prompts/prompt_look.h"
#include "ui/controls/valid_hit.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

namespace {

using PromptLook::px;

// The picture spans both tabs, so each tab is half as wide.
constexpr double pictureWidth = 407;
constexpr double pictureHeight = 46;
constexpr double iconSide = 20;
constexpr double iconGap = 6;

} // namespace

PromptTopTabs::PromptTopTabs(std::shared_ptr<const I18N> texts, std::function<void(int index)> onTap, QWidget *parent)
    : QWidget(parent)
    , m_texts(std::move(texts))
    , m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("promptTopTabs"));
    setFixedHeight(px(pictureHeight));
    retranslate();
}

void PromptTopTabs::setSelected(int index)
{
    if (index == m_selected)
        return;
    m_selected = index;
    update();
}

// The labels are kept as copies, so after a change of language they stay in the old one until this
// runs.
void PromptTopTabs::retranslate()
{
    m_labels = m_texts ? QStringList{m_texts->text(LangKey::words), m_texts->text(LangKey::generate_record)}
                       : QStringList{QStringLiteral("words"), QStringLiteral("generate_record")};
    update();
}

QRect PromptTopTabs::tabRect(int index) const
{
    // Whole pixels: if the picture is 407 wide, half is 203 and the second tab covers 203 to 405.
    const int half = px(pictureWidth) / 2;
    return QRect(index * half, 0, half, height());
}

void PromptTopTabs::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The line under the rest of the width sets the tabs off from the window's background.
    painter.fillRect(QRectF(px(pictureWidth), height() - sd(1), width(), sd(1)), PromptLook::frame);
    // The pictures come from the language tables, so without them only the line is drawn.
    if (!m_texts)
        return;
    painter.drawPixmap(0, 0,
                       PromptLook::picture(*m_texts, m_selected == 0 ? LangImgKey::prompt_top_tab_bg_0 : LangImgKey::prompt_top_tab_bg_1,
                                           {pictureWidth, pictureHeight}));
    // The row is the tab; the column is 1 for the selected tab and 0 for the other.
    const LangImgKey icons[2][2] = {{LangImgKey::prompt_0, LangImgKey::prompt_1},
                                    {LangImgKey::prompt_history_0, LangImgKey::prompt_history_1}};
    const QFont font = PromptLook::font(16);
    painter.setFont(font);
    for (int i = 0; i < 2; ++i) {
        const bool chosen = i == m_selected;
        const QRect tab = tabRect(i);
        // Icon, gap and label are centred as one group: at a scale of 1, a label 60 wide makes a
        // total of 86, and the icon starts 43 left of the tab's centre.
        const double textWidth = QFontMetricsF(font).horizontalAdvance(m_labels.value(i));
        const double total = sd(iconSide) + sd(iconGap) + textWidth;
        const double left = tab.center().x() - total / 2;
        painter.drawPixmap(QPointF(left, (height() - sd(iconSide)) / 2),
                           PromptLook::picture(*m_texts, icons[i][chosen ? 1 : 0], {iconSide, iconSide}));
        painter.setPen(chosen ? Qt::white : PromptLook::dimText);
        painter.drawText(QRectF(left + sd(iconSide) + sd(iconGap), 0, textWidth + 2, height()),
                         Qt::AlignLeft | Qt::AlignVCenter, m_labels.value(i));
    }
}

// The place of the release picks the tab, and one to the right of both does nothing. The callback
// is called without a test, so the constructor has to be given one.
void PromptTopTabs::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    for (int i = 0; i < 2; ++i) {
        if (tabRect(i).contains(event->position().toPoint()))
            ValidHit::run([this, i] { m_onTap(i); });
    }
}

#include "moc_prompt_top_tabs.cpp"
