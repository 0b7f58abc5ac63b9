#pragma once

#include <QByteArray>
#include <QSize>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

// Renders a view off screen into a PNG picture (the crop and expand window's snapshot of its
// canvas), without showing it in any window.
class CaptureUtil {
public:
    static constexpr int captureWaitMs = 300;

    // `width` and `height` are rounded to whole pixels, halves away from zero; waits captureWaitMs.
    static QCoro::Task<std::optional<QByteArray>> captureImage(QWidget *view, double width, double height);

    // Lays `view` out at exactly `size` (pixel ratio 1) off screen, waits `waitMs` on the window's
    // clock so pictures it loads can arrive, and renders it. `view` is built for the capture and has
    // no parent; its owner keeps it. Nothing when the view belongs to a window, the size is empty,
    // the view went away during the wait, or encoding failed.
    static QCoro::Task<std::optional<QByteArray>> exportWidgetFrame(QWidget *view, QSize size, int waitMs);
};
