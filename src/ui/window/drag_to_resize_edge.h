#pragma once

#include "fleet/sub_window_resize_edge.h"

#include <QWidget>

#include <functional>

// One invisible grip strip along a frameless tool window's border. Pressing it hands the resize
// to the window system from its edge; it shows the edge's resize cursor, except while a drag that
// began elsewhere passes over it.
class DragToResizeEdge : public QWidget {
    Q_OBJECT
public:
    using StartResize = std::function<void(SubWindowResizeEdge)>;

    // `maximise` (may be empty) runs on a double click of the top or bottom strip.
    DragToResizeEdge(SubWindowResizeEdge edge, StartResize startResize, std::function<void()> maximise,
                     QWidget *parent = nullptr);

    SubWindowResizeEdge edge() const { return m_edge; }
    static Qt::CursorShape cursorOf(SubWindowResizeEdge edge);

protected:
    void enterEvent(QEnterEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    SubWindowResizeEdge m_edge;
    StartResize m_startResize;
    std::function<void()> m_maximise;
};
