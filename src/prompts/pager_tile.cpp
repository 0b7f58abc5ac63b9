/*
 * Paints one pager tile and passes its page to the callback on a left release. Whether the item
 * holds a page decides the cursor, the chevron's colour and whether a tap counts.
 */
#include "prompts/pager_tile.h"

#include "prompts/prompt_look.h"

#include <QMouseEvent>
#include <QPainter>

using PromptLook::px;

PagerTile::PagerTile(PagerIndicatorItem item, std::function<void(int)> tapped, QWidget *parent)
    : QWidget(parent)
    , m_item(item)
    , m_tapped(std::move(tapped))
{
    setFixedSize(px(24), px(24));
    setCursor(m_item.page ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void PagerTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    PromptLook::fillRounded(painter, box, px(4), PromptLook::dark, m_item.selected);
    if (m_item.type == PagerItemTypes::number) {
        painter.setPen(m_item.selected ? QColor(Qt::white) : QColor(255, 255, 255, 128));
        painter.setFont(PromptLook::font(14));
        painter.drawText(box, Qt::AlignCenter, QString::number(m_item.page.value_or(0) + 1));
        return;
    }
    // The arrow: a chevron of the icon's size (20), white while it leads somewhere.
    painter.setPen(QPen(m_item.page ? QColor(Qt::white) : QColor(255, 255, 255, 128), px(1.6), Qt::SolidLine, Qt::RoundCap,
                        Qt::RoundJoin));
    const QPointF centre = box.center();
    const double half = px(4);
    // The sign mirrors the chevron. For prev it is -1: both ends lie half / 2 right of the centre
    // and the tip half / 2 left of it. Other types point right.
    const double towards = m_item.type == PagerItemTypes::prev ? -1 : 1;
    const QPointF points[] = {centre + QPointF(-towards * half / 2, -half), centre + QPointF(towards * half / 2, 0),
                              centre + QPointF(-towards * half / 2, half)};
    painter.drawPolyline(points, 3);
}

void PagerTile::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // Qt sends the release to the widget that took the press, even when the pointer has left it,
    // so dragging off the tile cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_item.page && m_tapped)
        m_tapped(*m_item.page);
}

#include "moc_pager_tile.cpp"
