/*
 * Turns mouse events on one strip into calls of the two callbacks it was given, without resizing
 * anything itself. A left press reports the strip's edge, and a double click may ask to maximise.
 * The cursor follows the edge through cursorOf, is dropped when the pointer enters with a button
 * held, and is put back on entry without a button or on release.
 */
#include "ui/window/drag_to_resize_edge.h"

#include <QApplication>
#include <QMouseEvent>

DragToResizeEdge::DragToResizeEdge(SubWindowResizeEdge edge, StartResize startResize, std::function<void()> maximise,
                                   QWidget *parent)
    : QWidget(parent)
    , m_edge(edge)
    , m_startResize(std::move(startResize))
    , m_maximise(std::move(maximise))
{
    setObjectName(QStringLiteral("resizeEdge_") + SubWindowResizeEdges::name(edge));
    setAttribute(Qt::WA_NoSystemBackground);
    setCursor(cursorOf(edge));
}

Qt::CursorShape DragToResizeEdge::cursorOf(SubWindowResizeEdge edge)
{
    switch (edge) {
    case SubWindowResizeEdge::top:
    case SubWindowResizeEdge::bottom:
        return Qt::SizeVerCursor;
    case SubWindowResizeEdge::left:
    case SubWindowResizeEdge::right:
        return Qt::SizeHorCursor;
    case SubWindowResizeEdge::topLeft:
    case SubWindowResizeEdge::bottomRight:
        return Qt::SizeFDiagCursor;
    // These two corners share the return after the switch, which also gives every path a value.
    case SubWindowResizeEdge::topRight:
    case SubWindowResizeEdge::bottomLeft:
        break;
    }
    return Qt::SizeBDiagCursor;
}

void DragToResizeEdge::enterEvent(QEnterEvent *event)
{
    // A drag that started on the page keeps the page's cursor while it crosses the strip.
    if (QApplication::mouseButtons() != Qt::NoButton)
        unsetCursor();
    else
        setCursor(cursorOf(m_edge));
    QWidget::enterEvent(event);
}

// Accepted whatever the button, so the press does not travel on to the parent widget.
void DragToResizeEdge::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::LeftButton && m_startResize)
        m_startResize(m_edge);
}

// Restores the edge's cursor in case enterEvent had unset it.
void DragToResizeEdge::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    setCursor(cursorOf(m_edge));
}

// The first press of the pair has already gone to mousePressEvent. Side and corner strips swallow
// the double click without acting.
void DragToResizeEdge::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
    const bool vertical = m_edge == SubWindowResizeEdge::top || m_edge == SubWindowResizeEdge::bottom;
    if (vertical && m_maximise)
        m_maximise();
}

#include "moc_drag_to_resize_edge.cpp"
