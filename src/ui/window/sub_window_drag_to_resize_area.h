#pragma once

#include "ui/window/drag_to_resize_edge.h"

#include <QWidget>

#include <memory>
#include <vector>

class WindowController;

// A frameless tool window's page with eight grip strips, `edgeSize` wide, along its border. The
// page lies beneath and fills the window; only the strips take the pointer, so a page control
// within the band cannot be pressed there, while the middle reaches the page.
class SubWindowDragToResizeArea : public QWidget {
    Q_OBJECT
public:
    static constexpr int defaultEdgeSize = 8;

    // `controller` is the window's own; with `maximiseOnDoubleClick` (Windows) a double click on
    // the top or bottom strip maximises through it. `startResize` replaces the system resize of
    // the area's own window (tests).
    SubWindowDragToResizeArea(QWidget *page, std::shared_ptr<WindowController> controller, bool maximiseOnDoubleClick,
                              DragToResizeEdge::StartResize startResize = {}, int edgeSize = defaultEdgeSize,
                              QWidget *parent = nullptr);

    int edgeSize() const { return m_edgeSize; }

    // Hands the pointer to the window system to resize `widget`'s top-level window from `edge`.
    static bool resizeOwnWindow(QWidget *widget, SubWindowResizeEdge edge);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    QWidget *m_page;
    int m_edgeSize;
    std::vector<DragToResizeEdge *> m_edges;
};
