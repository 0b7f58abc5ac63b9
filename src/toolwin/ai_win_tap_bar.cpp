/*
 * Lays out, paints and hit-tests a row of equally wide tabs. Painting and hit-testing both take
 * their geometry from tabRect, so a tab reacts exactly where it is drawn. A tap does not move the
 * selection: press and release only lead to the callback, and the highlight changes when
 * setSelected is called from outside.
 */
#include "toolwin/ai_win_tap_bar.h"

#include "ui/controls/valid_hit.h"
#include "ui/pictures/packaged_picture.h"
#include "winkit/panel_look.h"

#include <QIcon>
#include <QMouseEvent>
#include <QPainter>

AIWinTapBar::AIWinTapBar(int selected, QStringList titles, std::function<void(int)> onTap, std::optional<Icons> icons,
                         bool transparent, QWidget *parent)
    : QWidget(parent)
    , m_selected(selected)
    , m_titles(std::move(titles))
    , m_onTap(std::move(onTap))
    , m_icons(std::move(icons))
    , m_transparent(transparent)
{
    setObjectName(QStringLiteral("aiWinTapBar"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedHeight(PanelLook::px(designHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void AIWinTapBar::setSelected(int index)
{
    if (index == m_selected)
        return;
    m_selected = index;
    update();
}

void AIWinTapBar::setTitles(const QStringList &titles)
{
    if (titles == m_titles)
        return;
    // The size hint depends on the number of titles only, so new texts in the same number need a
    // repaint but no new layout.
    const bool resized = titles.size() != m_titles.size();
    m_titles = titles;
    if (resized)
        updateGeometry();
    update();
}

QSize AIWinTapBar::sizeHint() const
{
    return {PanelLook::px(designTabWidth) * int(m_titles.size()), PanelLook::px(designHeight)};
}

QRectF AIWinTapBar::tabRect(int index) const
{
    const double width = PanelLook::px(designTabWidth);
    return {index * width, 0, width, double(height())};
}

int AIWinTapBar::tabAt(QPointF point) const
{
    // contains counts a rectangle's edges as inside, so a point exactly on the border of tabs 0
    // and 1 lies in both and goes to tab 0, the first one tried.
    for (int i = 0; i < m_titles.size(); ++i)
        if (tabRect(i).contains(point))
            return i;
    return -1;
}

void AIWinTapBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (!m_icons) {
        // The filler continues the unselected tabs' look to the row's end.
        const double end = tabRect(int(m_titles.size()) - 1).right();
        // With no titles, tabRect(-1) ends at 0 and the filler covers the whole row; tabs that
        // reach the row's end leave no filler.
        if (end < width()) {
            const QRectF filler(end, 0, width() - end, height());
            painter.fillRect(filler, tabFill);
            painter.fillRect(QRectF(filler.left(), filler.bottom() - 1, filler.width(), 1), line);
        }
    }
    for (int i = 0; i < m_titles.size(); ++i) {
        if (m_icons)
            paintIconTab(painter, i);
        else
            paintTextTab(painter, i);
    }
}

void AIWinTapBar::paintTextTab(QPainter &painter, int index) const
{
    const QRectF tab = tabRect(index);
    const bool selected = index == m_selected;
    painter.fillRect(tab, selected ? contentFill : tabFill);
    if (selected) {
        painter.fillRect(QRectF(tab.right() - 1, 0, 1, tab.height()), line);
        if (index > 0)
            painter.fillRect(QRectF(tab.left(), 0, 1, tab.height()), line);
    } else {
        painter.fillRect(QRectF(tab.left(), tab.bottom() - 1, tab.width(), 1), line);
    }
    painter.setFont(PanelLook::font(16, selected ? QFont::Medium : QFont::Normal));
    painter.setPen(Qt::white);
    painter.drawText(tab, Qt::AlignCenter, m_titles.value(index));
}

void AIWinTapBar::paintIconTab(QPainter &painter, int index) const
{
    const QRectF tab = tabRect(index);
    const bool selected = index == m_selected;
    if (!m_transparent) {
        painter.fillRect(tab, selected ? contentFill : tabFill);
        painter.fillRect(QRectF(tab.left(), 0, tab.width(), 1), line);
        painter.fillRect(QRectF(tab.right() - 1, 0, 1, tab.height()), line);
        if (selected)
            painter.fillRect(QRectF(tab.left(), 0, 1, tab.height()), line);
    }
    // Where there are fewer icon pairs than titles, value gives a pair of empty names instead of
    // reading past the end.
    const auto pair = m_icons->value(index);
    const int side = PanelLook::px(20);
    const QPixmap icon = packagedIcon(selected ? pair.second : pair.first).pixmap(side, side);
    const QFont font = PanelLook::font(16, selected ? QFont::Medium : QFont::Normal);
    const QString title = m_titles.value(index);
    const double gap = PanelLook::px(6);
    const double textWidth = QFontMetricsF(font).horizontalAdvance(title);
    // Icon, gap and text are centred as one block. In design units, a text 64 wide makes 20 + 6 +
    // 64 = 90, which in the first tab starts at 80 - 45 = 35, with the text at 61. A null picture
    // takes no room, so the text is centred alone.
    const double total = (icon.isNull() ? 0 : side + gap) + textWidth;
    double left = tab.center().x() - total / 2;
    if (!icon.isNull()) {
        painter.drawPixmap(QPointF(left, tab.center().y() - side / 2.0), icon);
        left += side + gap;
    }
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(left, tab.top(), textWidth + 1, tab.height()), Qt::AlignVCenter | Qt::AlignLeft, title);
}

void AIWinTapBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = tabAt(event->position());
}

void AIWinTapBar::mouseReleaseEvent(QMouseEvent *event)
{
    // Taken and cleared before any check, so one press counts for one release at most.
    const int pressed = m_pressed;
    m_pressed = -1;
    if (pressed < 0 || tabAt(event->position()) != pressed || !m_onTap)
        return;
    // The callable holds its own copies of the callback and the position and does not refer to the
    // bar, so it stays usable even if the callback deletes the bar.
    ValidHit::run([onTap = m_onTap, pressed] { onTap(pressed); });
}

#include "moc_ai_win_tap_bar.cpp"
