#pragma once

#include "fleet/sub_window_resize_edge.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

// The operations a window process carries out on its own top-level window when the host asks.
class WindowOps {
public:
    virtual ~WindowOps() = default;

    virtual void show() = 0;
    virtual void focus() = 0;
    virtual void close() = 0;
    virtual void minimize() = 0;
    virtual void maximize() = 0;
    virtual void center() = 0;
    virtual void setAsFrameless() = 0;
    virtual void startDragging() = 0;
    virtual void setAlwaysOnTop(bool onTop) = 0;
    virtual void showTitleBar(bool show) = 0;
    virtual void setTitle(const QString &title) = 0;
    virtual void setMinimumSize(const QSizeF &size) = 0;
    virtual void setMaximumSize(const QSizeF &size) = 0;
    virtual void setFrame(const QRectF &frame) = 0;
    // True when the system took over the resize.
    virtual bool startResizing(SubWindowResizeEdge edge) = 0;
};
