#include "ui/pictures/capture_util.h"

#include "core/log_x.h"
#include "core/timer_service.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <cmath>

QCoro::Task<std::optional<QByteArray>> CaptureUtil::captureImage(QWidget *view, double width, double height)
{
    // std::round takes halves away from zero.
    const QSize size(static_cast<int>(std::round(width)), static_cast<int>(std::round(height)));
    co_return co_await exportWidgetFrame(view, size, captureWaitMs);
}

QCoro::Task<std::optional<QByteArray>> CaptureUtil::exportWidgetFrame(QWidget *view, QSize size, int waitMs)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    LogX::d(QStringLiteral("ratio is : 1.0 ") + QString::number(screen ? screen->devicePixelRatio() : 1.0));
    if (!view || size.isEmpty())
        co_return std::nullopt;
    if (view->parentWidget()) {
        LogX::e(QStringLiteral("CaptureUtil: the view to capture belongs to a window"));
        co_return std::nullopt;
    }

    const QPointer<QWidget> guard(view);
    // Laid out as a window of its own that never reaches the screen.
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->setFixedSize(size);
    view->show();
    co_await TimerService::instance().sleep(waitMs);
    if (!guard)
        co_return std::nullopt;

    QImage frame(size, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(1.0);
    frame.fill(Qt::transparent);
    view->render(&frame, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    view->hide();

    // A canvas of several thousand pixels takes longer to compress than a frame lasts.
    // A named future: GCC 12 destroys the captures of a temporary lambda inside co_await twice.
    QFuture<QByteArray> encoding = QtConcurrent::run([frame] {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        return writer.write(frame) ? bytes : QByteArray();
    });
    const QByteArray png = co_await encoding;
    if (png.isEmpty())
        co_return std::nullopt;
    co_return png;
}
