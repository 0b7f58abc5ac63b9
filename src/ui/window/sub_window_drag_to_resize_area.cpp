#include "ui/window/sub_window_drag_to_resize_area.h"

#include "core/error_guard.h"
#include "fleet/window_controller.h"
#include "platform/screen_adapter2.h"

#include <QEvent>
#include <QRegion>
#include <QWindow>

namespace {

constexpr const char *givesWayProperty = "pixvaneResizeStripsGiveWay";

} // namespace

SubWindowDragToResizeArea::SubWindowDragToResizeArea(QWidget *page, std::shared_ptr<WindowController> controller,
                                                     bool maximiseOnDoubleClick,
                                                     DragToResizeEdge::StartResize startResize, int edgeSize,
                                                     QWidget *parent)
    : QWidget(parent)
    , m_page(page)
    // The page's lengths are design units that shrink with the display's logical size (a 200 %
    // display halves it): a band of fixed pixels would grow against them and cover the title bar.
    , m_edgeSize(qMax(1, qRound(edgeSize * ScreenAdapter2::scale())))
{
    setCursor(Qt::ArrowCursor);
    if (m_page)
        m_page->setParent(this);
    // The window system starts a pointer resize only while the press that asked for it is
    // current: a round trip through the window host arrives too late (the X window manager then
    // ignores it). The strip lives in the window it resizes, so it starts the resize right there.
    if (!startResize)
        startResize = [this](SubWindowResizeEdge edge) { resizeOwnWindow(this, edge); };
    std::function<void()> maximise;
    if (maximiseOnDoubleClick && controller) {
        maximise = [controller] {
            ErrorGuard::spawn("maximise on double click", [controller]() -> QCoro::Task<> {
                co_await controller->maximize();
            });
        };
    }
    for (SubWindowResizeEdge edge :
         {SubWindowResizeEdge::topLeft, SubWindowResizeEdge::top, SubWindowResizeEdge::topRight,
          SubWindowResizeEdge::left, SubWindowResizeEdge::right, SubWindowResizeEdge::bottomLeft,
          SubWindowResizeEdge::bottom, SubWindowResizeEdge::bottomRight}) {
        auto *strip = new DragToResizeEdge(edge, startResize, maximise, this);
        // Moves without a button too: a strip must hear the pointer before it presses.
        strip->setMouseTracking(true);
        strip->installEventFilter(this);
        m_edges.push_back(strip);
    }
    place();
}

void SubWindowDragToResizeArea::giveWayTo(QWidget *control)
{
    if (control)
        control->setProperty(givesWayProperty, true);
}

bool SubWindowDragToResizeArea::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Enter || event->type() == QEvent::MouseMove)
        leaveControlsFree();
    return QWidget::eventFilter(watched, event);
}

void SubWindowDragToResizeArea::leaveControlsFree()
{
    // Only what is on screen: a control not yet laid out still has a widget's default size.
    QRegion controls;
    if (m_page && m_page->isVisible()) {
        for (QWidget *control : m_page->findChildren<QWidget *>()) {
            if (control->property(givesWayProperty).toBool() && control->isVisible())
                controls += QRect(control->mapTo(this, QPoint(0, 0)), control->size());
        }
    }
    for (DragToResizeEdge *strip : m_edges) {
        const QRegion band(strip->geometry());
        const QRegion left = band.subtracted(controls);
        // An empty mask is no mask at all: a strip wholly over controls lets the pointer through.
        strip->setAttribute(Qt::WA_TransparentForMouseEvents, left.isEmpty());
        if (left == band || left.isEmpty())
            strip->clearMask();
        else
            strip->setMask(left.translated(-strip->pos()));
    }
}

bool SubWindowDragToResizeArea::resizeOwnWindow(QWidget *widget, SubWindowResizeEdge edge)
{
    QWindow *window = widget ? widget->window()->windowHandle() : nullptr;
    if (!window)
        return false;
    return window->startSystemResize(SubWindowResizeEdges::qtEdges(edge));
}

void SubWindowDragToResizeArea::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void SubWindowDragToResizeArea::place()
{
    const int s = m_edgeSize;
    const int w = width();
    const int h = height();
    const int middleWidth = qMax(0, w - 2 * s);
    const int middleHeight = qMax(0, h - 2 * s);
    if (m_page)
        m_page->setGeometry(rect());
    for (DragToResizeEdge *strip : m_edges) {
        QRect area;
        switch (strip->edge()) {
        case SubWindowResizeEdge::topLeft: area = QRect(0, 0, s, s); break;
        case SubWindowResizeEdge::top: area = QRect(s, 0, middleWidth, s); break;
        case SubWindowResizeEdge::topRight: area = QRect(w - s, 0, s, s); break;
        case SubWindowResizeEdge::left: area = QRect(0, s, s, middleHeight); break;
        case SubWindowResizeEdge::right: area = QRect(w - s, s, s, middleHeight); break;
        case SubWindowResizeEdge::bottomLeft: area = QRect(0, h - s, s, s); break;
        case SubWindowResizeEdge::bottom: area = QRect(s, h - s, middleWidth, s); break;
        case SubWindowResizeEdge::bottomRight: area = QRect(w - s, h - s, s, s); break;
        }
        strip->setGeometry(area);
        strip->raise();
    }
    leaveControlsFree();
}

#include "moc_sub_window_drag_to_resize_area.cpp"
