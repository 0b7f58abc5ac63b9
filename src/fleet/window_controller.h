#pragma once

#include "fleet/sub_window_resize_edge.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

// The handle of one OS window by id. A plain value: making one asks the host nothing, and any
// number may exist for one window. Each operation completes when the host answered; error answers
// are thrown as FleetError.
class WindowController {
public:
    virtual ~WindowController() = default;

    // A handle for `windowId` on this process's link to the host.
    static std::shared_ptr<WindowController> fromWindowId(int windowId);

    virtual int windowId() const = 0;

    virtual QCoro::Task<> show() = 0;
    virtual QCoro::Task<> focus() = 0;
    virtual QCoro::Task<> close() = 0;
    virtual QCoro::Task<> minimize() = 0;
    virtual QCoro::Task<> maximize() = 0;
    virtual QCoro::Task<> center() = 0;
    virtual QCoro::Task<> setAsFrameless() = 0;
    virtual QCoro::Task<> startDragging() = 0;
    virtual QCoro::Task<> setAlwaysOnTop(bool isAlwaysOnTop) = 0;
    virtual QCoro::Task<> showTitleBar(bool show) = 0;
    virtual QCoro::Task<> setTitle(QString title) = 0;
    virtual QCoro::Task<> setMinimumSize(QSizeF size) = 0;
    virtual QCoro::Task<> setMaximumSize(QSizeF size) = 0;
    virtual QCoro::Task<> setFrame(QRectF frame) = 0;
    virtual QCoro::Task<bool> startResizing(SubWindowResizeEdge edge) = 0;
};
