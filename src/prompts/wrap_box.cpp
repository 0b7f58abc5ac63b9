/*
 * Places child widgets by hand, without a QLayout: arrange() walks them in order and relayout()
 * fixes the box's height to the result. A new width or a child's layout request starts relayout().
 * Fixing the height resizes the box again, and the remembered width keeps that from looping.
 */
#include "prompts/wrap_box.h"

#include <QEvent>

WrapBox::WrapBox(int spacingPx, int rowSpacingPx, QWidget *parent)
    : QWidget(parent)
    , m_spacing(spacingPx)
    , m_rowSpacing(rowSpacingPx)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void WrapBox::append(QWidget *widget)
{
    widget->setParent(this);
    m_items.append(widget);
    widget->show();
}

// Deletes at once, so it must not run inside a handler of one of these widgets; `index` must not
// be negative.
void WrapBox::truncate(int index)
{
    while (m_items.size() > index)
        delete m_items.takeLast();
}

void WrapBox::relayout()
{
    const int height = arrange(width(), true);
    if (height != this->height() || minimumHeight() != height)
        setFixedHeight(height);
}

QSize WrapBox::sizeHint() const
{
    return QSize(width() > 0 ? width() : 100, height());
}

void WrapBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (width() != m_laidOutWidth)
        relayout();
}

bool WrapBox::event(QEvent *event)
{
    // A widget that changed its size asks its parent to lay out again.
    if (event->type() == QEvent::LayoutRequest)
        relayout();
    return QWidget::event(event);
}

int WrapBox::arrange(int width, bool place)
{
    if (place)
        m_laidOutWidth = width;
    int x = 0;
    int y = 0;
    int rowHeight = 0;
    for (QWidget *item : std::as_const(m_items)) {
        const QSize size = item->size();
        // A widget wider than the box stays at the row's start. At width 100 and spacing 10,
        // widths 40 and 50 share a row and a third widget wraps.
        if (x > 0 && x + size.width() > width) {
            x = 0;
            y += rowHeight + m_rowSpacing;
            rowHeight = 0;
        }
        if (place && item->pos() != QPoint(x, y))
            item->move(x, y);
        x += size.width() + m_spacing;
        rowHeight = std::max(rowHeight, size.height());
    }
    return m_items.isEmpty() ? 0 : y + rowHeight;
}

#include "moc_wrap_box.cpp"
