/*
 * Builds three kinds of title bar as widget trees: a painted background, a horizontal layout, and
 * icon buttons at the right end whose actions are closures. The main bar works on its own
 * top-level widget or posts events for others to act on, the tool window's bar goes through a
 * WindowController, and the dialog's bar through UIX. Clicks that need a coroutine start it with
 * ErrorGuard::spawn, since a Qt handler cannot wait for one. closeStep picks the tool window's
 * close action at the moment of the click. The bars are returned without a parent, so the caller
 * must place or delete them.
 */
#include "ui/window/tool_bar.h"

#include "core/constants.h"
#include "core/error_guard.h"
#include "core/event_bus.h"
#include "core/global_events.h"
#include "core/i18n.h"
#include "core/log_x.h"
#include "fleet/window_controller.h"
#include "platform/screen_adapter2.h"
#include "platform/startup_trace.h"
#include "platform/widget_trace.h"
#include "ui/console_screen.h"
#include "ui/controls/icon_tap.h"
#include "ui/dialogs/dialog_overlay.h"
#include "ui/dialogs/tip_dialog_widgets.h"
#include "ui/pictures/packaged_picture.h"
#include "ui/pictures/picture_icon.h"
#include "ui/text_styles.h"
#include "ui/uix.h"
#include "ui/window/drag_to_move_area.h"
#include "ui/window/sub_window_drag_to_resize_area.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

namespace {

using DesignPixels::d;

// Without texts the result is a null pixmap, so a bar can still be built and its icons still work,
// only without pictures.
QPixmap pictureOf(const std::shared_ptr<I18N> &texts, LangImgKey key)
{
    return texts ? packagedPicture(texts->imgFile(key)) : QPixmap();
}

// An icon button of the bars: the picture at `size`, shrinking while pressed. A tool window's
// icons lie within its resize band's reach of the border, and the band leaves them their clicks.
IconTap *iconButton(const std::shared_ptr<I18N> &texts, LangImgKey key, QSize size, std::function<void()> action,
                    QWidget *parent = nullptr)
{
    auto *icon = new IconTap(std::move(action), new PictureIcon(pictureOf(texts, key), size), parent);
    SubWindowDragToResizeArea::giveWayTo(icon);
    return icon;
}

// A bar of a fixed height filled with one colour.
class Bar : public QWidget {
public:
    // `topCornerRadius`: the bar tops a panel with rounded corners, whose top ones it keeps.
    Bar(QColor colour, int height, qreal topCornerRadius = 0)
        : m_colour(colour)
        , m_topCornerRadius(topCornerRadius)
    {
        setFixedHeight(height);
        // Pixels outside the rounded corners are left unpainted, so whatever lies behind the bar
        // shows there.
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    // A square bar is one plain fill; only a positive radius takes the slower path with
    // antialiasing.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        if (m_topCornerRadius <= 0) {
            painter.fillRect(rect(), m_colour);
            return;
        }
        painter.setRenderHint(QPainter::Antialiasing);
        // Rounded at the top only: the rounded rectangle runs on below the bar, out of sight.
        QPainterPath shape;
        // With a height of 20 and a radius of 12 the shape is 32 tall: its lower corners curve
        // between 20 and 32, below the bar's edge, so the bottom of the bar stays square.
        shape.addRoundedRect(QRectF(0, 0, width(), height() + m_topCornerRadius), m_topCornerRadius, m_topCornerRadius);
        painter.setClipRect(rect());
        painter.fillPath(shape, m_colour);
    }

private:
    QColor m_colour;
    qreal m_topCornerRadius;
};

// A tool window's bar: a press anywhere but on its icons hands the move to the system at once
// (pointer down, not the start of a drag), through the window's controller.
class SubWindowBar : public Bar {
public:
    SubWindowBar(int height, std::shared_ptr<WindowController> controller)
        : Bar(QColor::fromRgba(ToolBar::titleBarColour), height)
        , m_controller(std::move(controller))
    {
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // Accepted before the button is checked, so a right or middle press also ends here and
        // does not travel on to the parent widget.
        event->accept();
        if (event->button() != Qt::LeftButton || !m_controller)
            return;
        // The closure holds its own reference to the controller, so the move does not depend on
        // the bar outliving the press.
        ErrorGuard::spawn("ToolBar::startDragging", [controller = m_controller]() -> QCoro::Task<> {
            co_await controller->startDragging();
        });
    }

private:
    std::shared_ptr<WindowController> m_controller;
};

// For the real-window tests: where a tool window's close icon lies in its window (in logical
// pixels, with the window's device pixels to one of them), told again whenever the icon moves (the
// window is framed or resized).
class CloseIconTrace : public QObject {
public:
    // Being a child of the icon, the trace is deleted with it, which is what keeps the raw m_icon
    // pointer valid.
    CloseIconTrace(QWidget *icon, int windowId)
        : QObject(icon)
        , m_icon(icon)
        , m_windowId(windowId)
    {
        icon->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        // One pending report is enough: a layout pass may send Resize, Move and Show in a row, and
        // m_queued folds them into a single record.
        if (watched == m_icon && !m_queued && (type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize)) {
            m_queued = true;
            // The zero delay lets the current event finish first, so the position recorded is the
            // settled one. With this object as the timer's context, nothing fires once the icon is
            // gone.
            QTimer::singleShot(0, this, [this] {
                // Cleared before the visibility check, so a turn that finds the icon hidden does
                // not block later reports; the next Show queues a new one.
                m_queued = false;
                if (m_icon->isVisible())
                    StartupTrace::record("titleBar", Json{{"windowId", m_windowId},
                                                          {"nativeWindow", qulonglong(m_icon->window()->winId())},
                                                          {"close", WidgetTrace::centreOf(m_icon)},
                                                          {"pixelRatio", m_icon->devicePixelRatioF()}});
            });
        }
        // The filter only observes: the event goes on to the icon as usual.
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_icon;
    int m_windowId;
    bool m_queued = false;
};

QWidget *consoleIcon(QWidget *bar, const std::shared_ptr<I18N> &texts, QSize size)
{
    // The guarded pointer turns a click into nothing should the bar already be destroyed when the
    // action runs.
    QPointer<QWidget> context(bar);
    auto *icon = iconButton(texts, LangImgKey::ic_tip, size, [context] {
        if (context)
            Console::showConsoleLog(context);
    }, bar);
    icon->setObjectName(QStringLiteral("consoleIcon"));
    return icon;
}

} // namespace

// Settled at build time. MainToolbarOptions takes it as its default, and a caller can set another
// platform there to get that platform's icons.
ToolbarPlatform currentToolbarPlatform()
{
#if defined(Q_OS_MACOS)
    return ToolbarPlatform::macOS;
#elif defined(Q_OS_WIN)
    return ToolbarPlatform::windows;
#else
    return ToolbarPlatform::other;
#endif
}

bool ToolBar::showsFold(bool showFold, Platform platform)
{
    return showFold && platform == Platform::macOS;
}

// The callback outranks the stage: with one set, even Generating gives runCallback and no
// question. Without it, Sorting gives confirmFirst and GetImage gives closeNow.
ToolBar::CloseStep ToolBar::closeStep(bool hasCallback, GenerationStage stage)
{
    if (hasCallback)
        return CloseStep::runCallback;
    switch (stage) {
    case GenerationStage::Uploading:
    case GenerationStage::Generating:
    case GenerationStage::Sorting:
        return CloseStep::confirmFirst;
    // These stages are listed rather than left to a default label, so that a compiler with switch
    // warnings on can point out a newly added stage. A stage not listed would close at once.
    case GenerationStage::Normal:
    case GenerationStage::GetImage:
    case GenerationStage::PushImage:
        break;
    }
    return CloseStep::closeNow;
}

// Takes the options by value because missing window functions are filled in below before the icons
// copy them.
QWidget *ToolBar::mainToolbar(std::shared_ptr<I18N> texts, bool showFold, MainToolbarOptions options)
{
    auto *bar = new Bar(options.bgColor, d(20));
    bar->setObjectName(QStringLiteral("mainToolbar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, d(8), 0);
    row->setSpacing(d(8));
    auto *blank = new QWidget;
    blank->setAttribute(Qt::WA_TranslucentBackground);
    // The empty area takes all the width the icons leave, which pushes them to the right end and
    // makes it the part that moves the window.
    row->addWidget(new DragToMoveAreaNoDouble(blank), 1);

    if (Constants::logConsole())
        row->addWidget(consoleIcon(bar, texts, QSize(d(14), d(14))));

    QPointer<QWidget> self(bar);
    // The window is looked up at each click, not now: the bar has no parent yet, so window() would
    // return the bar itself.
    if (!options.isMinimized)
        options.isMinimized = [self] { return self && self->window()->isMinimized(); };
    if (!options.minimize)
        options.minimize = [self] {
            if (self)
                self->window()->showMinimized();
        };
    // Copies the two functions, so the defaults must be in place by this point; the closure calls
    // them without checking for empty ones.
    auto *minimise = iconButton(texts, LangImgKey::ic_mini_size, QSize(d(14), d(14)),
                                [isMinimized = options.isMinimized, minimize = options.minimize] {
                                    if (!isMinimized())
                                        minimize();
                                });
    minimise->setObjectName(QStringLiteral("minimiseIcon"));
    // The picture is 14 high but the button takes the bar's full 20, so clicks just above or below
    // the picture count too.
    minimise->setFixedSize(d(14), d(20));
    row->addWidget(minimise);

    if (showsFold(showFold, options.platform)) {
        auto *fold = iconButton(texts, LangImgKey::ic_fold, QSize(d(16), d(14)),
                                [maskShown = options.maskShown, clickMask = options.clickMask] {
                                    // While the mask is shown, the click clears it instead of
                                    // folding the window. Pages that give no mask functions go
                                    // straight to the fold event.
                                    if (maskShown && clickMask && maskShown())
                                        clickMask();
                                    else
                                        EventBus::instance().post(ToolBarFloatingEvent{});
                                });
        fold->setObjectName(QStringLiteral("foldIcon"));
        fold->setFixedSize(d(16), d(20));
        row->addWidget(fold);
    }

    // Closes nothing itself; the event's receivers decide how the program ends.
    auto *close = iconButton(texts, LangImgKey::ic_close, QSize(d(16), d(16)),
                             [] { EventBus::instance().post(ToolBarCloseAppEvent{}); });
    close->setObjectName(QStringLiteral("closeIcon"));
    close->setFixedSize(d(16), d(20));
    row->addWidget(close);
    return bar;
}

QWidget *ToolBar::subWindowToolbar(std::shared_ptr<I18N> texts, std::shared_ptr<WindowController> controller,
                                   const QString &title, SubWindowToolbarOptions options)
{
    auto *bar = new SubWindowBar(d(options.titleHeight), controller);
    bar->setObjectName(QStringLiteral("subWindowToolbar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, d(10), 0);
    row->setSpacing(d(10));
    row->addSpacing(d(12));
    // Equal stretches on both sides centre the title in the space left of the icons, not over the
    // whole bar.
    row->addStretch(1);
    auto *label = new QLabel(title, bar);
    label->setObjectName(QStringLiteral("title"));
    label->setFont(Font_Regular_400(Qt::white, 18).font);
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    // Presses on the title fall through to the bar; otherwise the label would be a dead spot for
    // moving the window.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(label);
    row->addStretch(1);

    if (Constants::logConsole())
        row->addWidget(consoleIcon(bar, texts, QSize(d(16), d(16))));

    // Moves the options into the closure, so anything else needed from them, such as titleHeight
    // above, has to be read before this.
    auto *close = iconButton(texts, LangImgKey::ic_close, QSize(d(16), d(16)),
                             [controller, options = std::move(options)] {
        ErrorGuard::spawn("ToolBar::closeSubWindow", [controller, options]() -> QCoro::Task<> {
            // Asked at each click, so the answer reflects the generation as it stands now, not as
            // it was when the bar was built.
            const GenerationStage stage = options.stage ? options.stage() : GenerationStage::Normal;
            switch (closeStep(bool(options.callback), stage)) {
            // The callback replaces the close entirely: the controller is not called afterwards,
            // so a callback that wants the window gone must close it itself.
            case CloseStep::runCallback:
                co_await options.callback();
                co_return;
            case CloseStep::confirmFirst:
                // With no way to ask, the running generation wins: the click is logged and the
                // window stays open.
                if (!options.confirmCancel) {
                    LogX::w(QStringLiteral("ToolBar: no cancel question for a running generation; the window stays"));
                    co_return;
                }
                if (!co_await options.confirmCancel())
                    co_return;
                break;
            case CloseStep::closeNow:
                break;
            }
            // Reached for closeNow and for a confirmed question. Without a controller the click
            // ends here with no effect.
            if (controller)
                co_await controller->close();
        });
    });
    close->setObjectName(QStringLiteral("closeIcon"));
    row->addWidget(close);
    // Needs the controller for the window id. The icon owns the trace, so the pointer is not kept.
    if (StartupTrace::enabled() && controller)
        new CloseIconTrace(close, controller->windowId());
    return bar;
}

QWidget *ToolBar::subDialogToolbar(std::shared_ptr<I18N> texts, std::shared_ptr<UIX> uix, qreal cornerRadius)
{
    // The height is scaled by d() but the radius is passed on as given, so the caller must supply
    // it already in widget pixels.
    auto *bar = new Bar(QColor::fromRgba(titleBarColour), d(subDialogBarHeight), cornerRadius);
    bar->setObjectName(QStringLiteral("subDialogToolbar"));
    auto *row = new QHBoxLayout(bar);
    // The icon keeps clear of the dialog's rounded corner: as far from the right edge as the
    // roundest of the dialogs' corners reaches in.
    row->setContentsMargins(0, 0, d(subDialogCloseMargin), 0);
    row->addStretch(1);
    // Here uix is used unchecked and must not be null, unlike texts, which may be.
    auto *close = iconButton(texts, LangImgKey::ic_close, QSize(d(12), d(12)), [uix] {
        ErrorGuard::spawn("ToolBar::closeDialog", [uix]() -> QCoro::Task<> { co_await uix->closeDialog(); });
    });
    close->setObjectName(QStringLiteral("closeIcon"));
    close->setFixedHeight(d(subDialogBarHeight));
    row->addWidget(close);
    return bar;
}

QCoro::Task<bool> ToolBar::askCancelGeneration(std::shared_ptr<TipDialogWidgets> dialogs,
                                               std::function<void(DialogOverlay *)> shown)
{
    if (!dialogs)
        co_return false;
    // Shared with the confirm action, so the flag stays valid for the dialog even if this
    // coroutine's frame goes first.
    auto confirmed = std::make_shared<bool>(false);
    QPointer<DialogOverlay> overlay = dialogs->showCancelGenDialog([confirmed] { *confirmed = true; });
    if (!overlay)
        co_return false;
    // Runs before the wait, so the caller can hold on to the question while it is still open.
    if (shown)
        shown(overlay);
    // The confirm action runs as the dialog closes; the wait ends on a later turn, after it.
    co_await overlay->untilClosed();
    co_return *confirmed;
}
