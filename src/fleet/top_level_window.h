#pragma once

#include "fleet/window_ops.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class TimerHandle;

// A window process's own top-level widget as the host sees it: carries out the host's window
// operations on it and reports its events by their names ("focus", "resized", ...).
class TopLevelWindow : public QObject, public WindowOps {
    Q_OBJECT
public:
    using EventSink = std::function<void(const QString &eventName)>;

    TopLevelWindow(QWidget *window, EventSink events, QObject *parent = nullptr);
    ~TopLevelWindow() override;

    QWidget *widget() const { return m_window; }

    void show() override;
    void focus() override;
    void close() override;
    void minimize() override;
    void maximize() override;
    void center() override;
    void setAsFrameless() override;
    void startDragging() override;
    void setAlwaysOnTop(bool onTop) override;
    void showTitleBar(bool show) override;
    void setTitle(const QString &title) override;
    void setMinimumSize(const QSizeF &size) override;
    void setMaximumSize(const QSizeF &size) override;
    void setFrame(const QRectF &frame) override;
    bool startResizing(SubWindowResizeEdge edge) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setFlag(Qt::WindowType flag, bool on);
    void emitEvent(const char *name);
    // "resize" and "move" come with every step; "resized" and "moved" once the window settles.
    void settleLater(std::unique_ptr<TimerHandle> &timer, const char *settledName);

    QPointer<QWidget> m_window;
    EventSink m_events;
    std::unique_ptr<TimerHandle> m_resizeSettle;
    std::unique_ptr<TimerHandle> m_moveSettle;
};
