#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

// One modal dialog inside a window: a mask over the whole window and the dialog's view above it.
// It covers the window as a child widget, so the window's own event loop keeps running while it
// shows; callers learn that it closed through closed() or by awaiting untilClosed().
//
// A dialog whose view is given by a maker follows its window's language: remakeView() makes the
// view again, in the language current then, in the old one's place. A dialog given a made view
// (one with logic of its own, as the advanced settings) redraws itself with that logic.
class DialogOverlay : public QWidget {
    Q_OBJECT
public:
    // Makes the dialog's view; its texts in the window's current language.
    using ViewMaker = std::function<QWidget *()>;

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
        // Escape closes this overlay alone, as it closes an open list: the window's hot keys (whose
        // Escape closes the whole tool window) do not hear the press. For a picker over the page;
        // a dialog leaves Escape to them, which ask the window before they close it.
        bool keepsEscape = false;
    };

    // Takes `view` and covers `window`, above everything it holds.
    DialogOverlay(QWidget *window, QWidget *view, Options options);
    // The same with the view `make` makes, now and on every remakeView().
    DialogOverlay(QWidget *window, ViewMaker make, Options options);
    ~DialogOverlay() override;

    // The view shown now: a remade dialog shows a new one.
    QWidget *view() const { return m_view; }
    // Whether the view comes from a maker, and so is made again on a language change.
    bool remakes() const { return bool(m_make); }
    // Replaces the view by a new one from the maker (the window's language changed); nothing for
    // a dialog given a made view, or a closed one.
    void remakeView();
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
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct CloseLatch;

    void takeView(QWidget *view);
    void placeView();
    // The height of the window's own title bar along its top edge; 0 without one.
    int titleBarHeight() const;

    QPointer<QWidget> m_view;
    ViewMaker m_make;
    Options m_options;
    std::shared_ptr<CloseLatch> m_latch;
};
