#include "ui/dialogs/dialog_overlay.h"

#include "ui/toast_view.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <coroutine>
#include <utility>
#include <vector>

// Shared by the overlay and its waiters: a waiter may still be suspended when the overlay is gone.
struct DialogOverlay::CloseLatch {
    bool closed = false;
    std::vector<std::coroutine_handle<>> waiters;

    void open()
    {
        if (closed)
            return;
        closed = true;
        for (std::coroutine_handle<> waiter : std::exchange(waiters, {}))
            QMetaObject::invokeMethod(QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }

    struct Awaiter {
        std::shared_ptr<CloseLatch> latch;
        bool await_ready() const noexcept { return latch->closed; }
        void await_suspend(std::coroutine_handle<> waiter) { latch->waiters.push_back(waiter); }
        void await_resume() const noexcept {}
    };
};

DialogOverlay::DialogOverlay(QWidget *window, QWidget *view, Options options)
    : QWidget(window)
    , m_options(std::move(options))
    , m_latch(std::make_shared<CloseLatch>())
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    window->installEventFilter(this);
    setGeometry(window->rect());
    takeView(view);
    show();
    raise();
    // A toast showing in the window stays readable above the dialog.
    for (ToastView *toast : window->findChildren<ToastView *>(Qt::FindDirectChildrenOnly)) {
        if (toast->isVisible())
            toast->raise();
    }
    setFocus(Qt::OtherFocusReason);
}

DialogOverlay::DialogOverlay(QWidget *window, ViewMaker make, Options options)
    : DialogOverlay(window, make(), std::move(options))
{
    m_make = std::move(make);
}

DialogOverlay::~DialogOverlay()
{
    // The window went first (its children with it): the waiters still learn that it closed.
    m_latch->open();
}

bool DialogOverlay::isClosed() const
{
    return m_latch->closed;
}

void DialogOverlay::dismiss()
{
    if (m_latch->closed)
        return;
    hide();
    m_latch->open();
    emit closed();
    deleteLater();
}

QCoro::Task<> DialogOverlay::untilClosed()
{
    // Named: GCC 12 destroys a temporary awaiter's members twice.
    CloseLatch::Awaiter closing{m_latch};
    co_await closing;
}

bool DialogOverlay::event(QEvent *event)
{
    // The hot keys ask the control that has the keyboard (this overlay or a control of its view,
    // whose question comes up here) whether it takes the press before they act on it.
    if (event->type() == QEvent::ShortcutOverride && m_options.keepsEscape && m_options.clickDismiss
        && !m_latch->closed && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void DialogOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_options.maskColor);
}

void DialogOverlay::mousePressEvent(QMouseEvent *event)
{
    // Presses on the view that the view leaves alone reach the mask too; only the mask closes.
    event->accept();
    if (m_options.clickDismiss && m_view && !m_view->geometry().contains(event->position().toPoint()))
        dismiss();
}

void DialogOverlay::keyPressEvent(QKeyEvent *event)
{
    // Escape stands for the back key: it closes what a tap on the mask would close.
    if (event->key() == Qt::Key_Escape && m_options.clickDismiss) {
        dismiss();
        return;
    }
    // Keys stay inside the dialog: the page below is not theirs while it shows.
    event->accept();
}

bool DialogOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        placeView();
    } else if (watched == m_view && event->type() == QEvent::LayoutRequest) {
        placeView();
    }
    return QWidget::eventFilter(watched, event);
}

void DialogOverlay::takeView(QWidget *view)
{
    m_view = view;
    m_view->setParent(this);
    m_view->installEventFilter(this);
    placeView();
    m_view->show();
}

void DialogOverlay::remakeView()
{
    if (!m_make || m_latch->closed)
        return;
    if (QWidget *old = m_view.data()) {
        old->removeEventFilter(this);
        old->hide();
        old->setParent(nullptr);
        // Later: the change may come from inside one of the old view's own handlers.
        old->deleteLater();
    }
    takeView(m_make());
}

void DialogOverlay::placeView()
{
    if (!m_view)
        return;
    const QRect area = rect();
    if (m_options.placement == Placement::bottomSheet) {
        const int height = qMax(0, area.height() - m_options.topGap);
        m_view->setGeometry(0, area.height() - height, area.width(), height);
        return;
    }
    // A view without a layout has no size hint: its minimum size stands for it.
    const QSize wanted =
        m_view->sizeHint().expandedTo(m_view->minimumSize()).boundedTo(m_view->maximumSize()).boundedTo(area.size());
    QRect place(QPoint(0, 0), wanted);
    // Centred below the window's own title bar where it fits there: a dialog as tall as most of
    // the window would otherwise sit jammed against the bar.
    const QRect below = area.adjusted(0, titleBarHeight(), 0, 0);
    place.moveCenter(wanted.height() <= below.height() ? below.center() : area.center());
    m_view->setGeometry(place);
}

int DialogOverlay::titleBarHeight() const
{
    QWidget *window = parentWidget();
    if (!window)
        return 0;
    for (const char *name : {"mainToolbar", "subWindowToolbar"}) {
        for (const QWidget *bar : window->findChildren<QWidget *>(QLatin1String(name))) {
            if (bar->isVisible() && bar->mapTo(window, QPoint(0, 0)).y() == 0)
                return bar->height();
        }
    }
    return 0;
}

#include "moc_dialog_overlay.cpp"
