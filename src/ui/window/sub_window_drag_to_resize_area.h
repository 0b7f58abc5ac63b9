#pragma once

#include "ui/window/drag_to_resize_edge.h"

#include <QWidget>

#include <memory>
#include <vector>

class WindowController;

// A frameless tool window's page with eight grip strips along its border. The page lies beneath
// and fills the window; only the strips take the pointer, so a page control within the band cannot
// be pressed there, while the middle reaches the page. The exception is a control marked with
// giveWayTo (the title bar's icons): the strips leave it to the pointer wherever they cross it.
class SubWindowDragToResizeArea : public QWidget {
    Q_OBJECT
public:
    static constexpr int defaultEdgeSize = 8;

    // `controller` is the window's own; with `maximiseOnDoubleClick` (Windows) a double click on
    // the top or bottom strip maximises through it. `startResize` replaces the system resize of
    // the area's own window (tests). `edgeSize` is the band's width in pixels on the display the
    // interface was drawn for; the band follows this display's scale, as the page does.
    SubWindowDragToResizeArea(QWidget *page, std::shared_ptr<WindowController> controller, bool maximiseOnDoubleClick,
                              DragToResizeEdge::StartResize startResize = {}, int edgeSize = defaultEdgeSize,
                              QWidget *parent = nullptr);

    // The band's width on this display, in pixels.
    int edgeSize() const { return m_edgeSize; }

    // Hands the pointer to the window system to resize `widget`'s top-level window from `edge`.
    static bool resizeOwnWindow(QWidget *widget, SubWindowResizeEdge edge);

    // Marks a control of a page that no strip takes the pointer from, though it lie within the band.
    static void giveWayTo(QWidget *control);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    // Cuts the marked controls out of the strips. Run as the strips are placed and whenever the
    // pointer comes onto a strip, so a control the page made or moved since is left free before a
    // press can reach it.
    void leaveControlsFree();

    QWidget *m_page;
    int m_edgeSize;
    std::vector<DragToResizeEdge *> m_edges;
};
