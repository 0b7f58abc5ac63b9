#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

// One modal dialog inside a window: a mask over the whole window and the dialog's view above it.
// It covers the window as a child widget, so the window's own event loop keeps running while it
// shows; callers learn that it closed through closed() or by awaiting untilClosed().
class DialogOverlay : public QWidget {
    Q_OBJECT
public:
    enum class Placement {
        // The view at its own size in the window's centre.
        centre,
        // The view across the window's width at the bottom, as tall as the window less `topGap`.
        bottomSheet,
    };

    struct Options {
        bool clickDismiss = true;
        QColor maskColor = QColor::fromRgba(0x80000000);
        QString tag;
        Placement placement = Placement::centre;
        int topGap = 40;
    };

    // Takes `view` and covers `window`, above everything it holds.
    DialogOverlay(QWidget *window, QWidget *view, Options options);
    ~DialogOverlay() override;

    QWidget *view() const { return m_view; }
    QString tag() const { return m_options.tag; }
    const Options &options() const { return m_options; }
    bool isClosed() const;

    // Hides the dialog, tells its waiters and lets it go on the next turn of the loop. Closing a
    // closed dialog does nothing.
    void dismiss();

    // Completes once the dialog has closed (at once when it has), on a later turn of the loop than
    // the closing, so the waiter never runs inside the code that closed it.
    QCoro::Task<> untilClosed();

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct CloseLatch;

    void placeView();
    // The height of the window's own title bar along its top edge; 0 without one.
    int titleBarHeight() const;

    QPointer<QWidget> m_view;
    Options m_options;
    std::shared_ptr<CloseLatch> m_latch;
};
