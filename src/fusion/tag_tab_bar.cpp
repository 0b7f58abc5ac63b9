/*
 * Draws the categories as equal shares of the bar's width and turns a press and release into a
 * call of the tap callback. Painting and hit testing both go through tabRect(), so what is drawn
 * is what can be tapped. A tap does not move the selection here; the owner does that with
 * setSelected().
 */
#include "fusion/tag_tab_bar.h"

#include "fusion/fusion_look.h"

#include <QMouseEvent>
#include <QPainter>

TagTabBar::TagTabBar(QList<MixType> categories, int selected, std::function<void(int)> onTap, QWidget *parent)
    : QWidget(parent)
    , m_categories(std::move(categories))
    , m_selected(selected)
    , m_onTap(std::move(onTap))
    , m_indicator(FusionLook::px(5), QColor::fromRgb(0x89, 0x6C, 0xFF), FusionLook::px(4))
{
    setObjectName(QStringLiteral("tagTabBar"));
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    // The bar takes its own width when there is room, and shares out what there is otherwise.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // 5 + 30 + 3 = 38 units; an empty list gets no height and is hidden.
    setFixedHeight(m_categories.isEmpty() ? 0 : FusionLook::px(topGap + tabHeight + bottomGap));
    setVisible(!m_categories.isEmpty());
}

double TagTabBar::getWidth(const QList<MixType> &categories)
{
    double width = 0;
    // A missing name counts as an empty one. Names of 2, 3 and 5 characters give 36 + 250 + 250 =
    // 536.
    for (const MixType &category : categories)
        width += category.name.value_or(QString()).size() > 2 ? 250 : 36;
    return width;
}

QSize TagTabBar::sizeHint() const
{
    return QSize(FusionLook::px(getWidth(m_categories)), height());
}

void TagTabBar::setSelected(int index)
{
    m_selected = index;
    update();
}

QRect TagTabBar::tabRect(int index) const
{
    if (m_categories.isEmpty() || index < 0 || index >= m_categories.size())
        return {};
    const int count = int(m_categories.size());
    // Multiplying before dividing spreads the rounding with no gap or overlap: 100 pixels for
    // three tabs split at 0, 33, 66 and 100.
    const int left = width() * index / count;
    const int right = width() * (index + 1) / count;
    return QRect(left, FusionLook::px(topGap), right - left, FusionLook::px(tabHeight));
}

void TagTabBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(FusionLook::font(16));
    painter.setPen(Qt::white);
    for (int i = 0; i < m_categories.size(); ++i) {
        const QRect tab = tabRect(i);
        painter.drawText(tab, Qt::AlignCenter, m_categories.at(i).name.value_or(QString()));
        if (i == m_selected)
            m_indicator.paint(painter, tab);
    }
}

int TagTabBar::tabAt(QPointF point) const
{
    for (int i = 0; i < m_categories.size(); ++i)
        if (tabRect(i).contains(point.toPoint()))
            return i;
    // Also the answer in the gaps above and below the tabs.
    return -1;
}

void TagTabBar::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    m_pressed = event->button() == Qt::LeftButton ? tabAt(event->position()) : -1;
}

// A tap is a press and a release on the same tab.
void TagTabBar::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // Cleared on each release, whatever the button, so an old press cannot pair with a later
    // release.
    const int pressed = std::exchange(m_pressed, -1);
    if (event->button() != Qt::LeftButton || pressed < 0 || tabAt(event->position()) != pressed)
        return;
    if (m_onTap)
        m_onTap(pressed);
}

#include "moc_tag_tab_bar.cpp"
