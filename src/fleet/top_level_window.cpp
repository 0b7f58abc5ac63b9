/*
 * Applies window operations to a widget it does not own and watches that widget through an event
 * filter to report what happens to it. The widget is held by a guarded pointer, so operations
 * after its destruction do nothing. Changes of window flags share one helper that keeps a visible
 * window visible, and resize and move events also start a timer that reports when they have
 * settled.
 */
#include "fleet/top_level_window.h"

#include "core/timer_service.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <cmath>

namespace {

constexpr int settleMs = 250;
constexpr int sizeLimit = QWIDGETSIZE_MAX;

// Turns a length into a widget size: negative, infinite and NaN values become 0, values above Qt's
// widget limit are cut to it, and the rest are rounded, so 480.5 becomes 481.
int toPixels(double length)
{
    if (!std::isfinite(length) || length < 0)
        return 0;
    return length > sizeLimit ? sizeLimit : static_cast<int>(std::lround(length));
}

} // namespace

TopLevelWindow::TopLevelWindow(QWidget *window, EventSink events, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_events(std::move(events))
{
    m_window->installEventFilter(this);
}

TopLevelWindow::~TopLevelWindow()
{
    // The widget may be gone before this object, in which case there is no filter left to remove.
    if (m_window)
        m_window->removeEventFilter(this);
}

void TopLevelWindow::show()
{
    if (m_window)
        m_window->show();
}

void TopLevelWindow::focus()
{
    if (!m_window)
        return;
    // A minimized window has to leave that state first, since raising and activating alone would
    // not bring it back.
    if (m_window->isMinimized())
        m_window->showNormal();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void TopLevelWindow::close()
{
    if (m_window)
        m_window->close();
}

void TopLevelWindow::minimize()
{
    if (m_window)
        m_window->showMinimized();
}

void TopLevelWindow::maximize()
{
    if (m_window)
        m_window->showMaximized();
}

void TopLevelWindow::center()
{
    if (!m_window)
        return;
    QScreen *screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The frame geometry includes the window decoration, so the whole window is centred in the
    // area the desktop leaves free. move() takes the frame's top left corner, which is why that
    // corner is passed on.
    QRect frame = m_window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    m_window->move(frame.topLeft());
}

void TopLevelWindow::setAsFrameless()
{
    setFlag(Qt::FramelessWindowHint, true);
}

void TopLevelWindow::startDragging()
{
    // The native window handle exists only once the widget has been created on the platform;
    // before that a drag request is dropped.
    if (m_window && m_window->windowHandle())
        m_window->windowHandle()->startSystemMove();
}

void TopLevelWindow::setAlwaysOnTop(bool onTop)
{
    setFlag(Qt::WindowStaysOnTopHint, onTop);
}

void TopLevelWindow::showTitleBar(bool show)
{
    // Works on the same flag as setAsFrameless(), inverted: hiding the title bar makes the window
    // frameless, and showing it gives the frame back.
    setFlag(Qt::FramelessWindowHint, !show);
}

void TopLevelWindow::setTitle(const QString &title)
{
    if (m_window)
        m_window->setWindowTitle(title);
}

void TopLevelWindow::setMinimumSize(const QSizeF &size)
{
    if (m_window)
        m_window->setMinimumSize(toPixels(size.width()), toPixels(size.height()));
}

void TopLevelWindow::setMaximumSize(const QSizeF &size)
{
    if (m_window)
        m_window->setMaximumSize(toPixels(size.width()), toPixels(size.height()));
}

void TopLevelWindow::setFrame(const QRectF &frame)
{
    if (m_window)
        m_window->setGeometry(std::lround(frame.left()), std::lround(frame.top()), toPixels(frame.width()),
                              toPixels(frame.height()));
}

bool TopLevelWindow::startResizing(SubWindowResizeEdge edge)
{
    if (!m_window || !m_window->windowHandle())
        return false;
    return m_window->windowHandle()->startSystemResize(SubWindowResizeEdges::qtEdges(edge));
}

void TopLevelWindow::setFlag(Qt::WindowType flag, bool on)
{
    // Leaving early when the flag already has the wanted value avoids a needless hide and show.
    // After showTitleBar(false), for instance, setAsFrameless() changes nothing.
    if (!m_window || m_window->windowFlags().testFlag(flag) == on)
        return;
    // Changing the flags of a shown window hides it; show it again where it was.
    const bool wasVisible = m_window->isVisible();
    m_window->setWindowFlag(flag, on);
    if (wasVisible)
        m_window->show();
}

bool TopLevelWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Also ends here once the guarded pointer is null, so the code below can use the widget.
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::Close:
        emitEvent("close");
        break;
    case QEvent::WindowActivate:
        emitEvent("focus");
        break;
    case QEvent::WindowDeactivate:
        emitEvent("blur");
        break;
    case QEvent::Resize:
        emitEvent("resize");
        settleLater(m_resizeSettle, "resized");
        break;
    case QEvent::Move:
        emitEvent("move");
        settleLater(m_moveSettle, "moved");
        break;
    case QEvent::WindowStateChange: {
        const Qt::WindowStates before = static_cast<QWindowStateChangeEvent *>(event)->oldState();
        const Qt::WindowStates now = m_window->windowState();
        // Comparing the old state with the new one reports just the flags that changed. Going from
        // minimized to maximized gives "restore" and then "maximize"; going from maximized to
        // minimized gives "minimize" without "unmaximize".
        auto entered = [&](Qt::WindowState s) { return !before.testFlag(s) && now.testFlag(s); };
        auto left = [&](Qt::WindowState s) { return before.testFlag(s) && !now.testFlag(s); };
        if (entered(Qt::WindowMinimized))
            emitEvent("minimize");
        else if (left(Qt::WindowMinimized))
            emitEvent("restore");
        if (entered(Qt::WindowMaximized))
            emitEvent("maximize");
        else if (left(Qt::WindowMaximized) && !now.testFlag(Qt::WindowMinimized))
            emitEvent("unmaximize");
        if (entered(Qt::WindowFullScreen))
            emitEvent("enter-full-screen");
        else if (left(Qt::WindowFullScreen))
            emitEvent("leave-full-screen");
        break;
    }
    default:
        break;
    }
    // The filter only observes: returning false lets the widget handle the event as usual.
    return false;
}

void TopLevelWindow::emitEvent(const char *name)
{
    if (m_events)
        m_events(QString::fromLatin1(name));
}

void TopLevelWindow::settleLater(std::unique_ptr<TimerHandle> &timer, const char *settledName)
{
    // Each step replaces the timer of the step before it. Resizing and moving have separate
    // timers, so neither delays the other's settled event. The handles are members because the
    // callback uses this object.
    timer = TimerService::instance().start(settleMs, false, [this, settledName] { emitEvent(settledName); });
}

#include "moc_top_level_window.cpp"
