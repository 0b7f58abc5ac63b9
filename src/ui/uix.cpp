/*
 * Runs a window's toasts and dialogs from one object. Toast calls end in one private step that
 * reuses a single toast widget and starts the timer that hides it. Dialog calls end in an overlay
 * that is appended to a list in opening order; closing and language changes work from that list.
 * The list and the toast are held by QPointer, because the window can destroy those widgets first.
 * The window is asked for anew at each call.
 */
#include "ui/uix.h"

#include "core/global_events.h"
#include "core/i18n.h"
#include "core/log_x.h"
#include "core/timer_service.h"
#include "platform/startup_trace.h"
#include "ui/toast_view.h"

#include <QWidget>

UIX::UIX(std::function<QWidget *()> window, std::shared_ptr<I18N> texts)
    : m_window(std::move(window))
    , m_texts(std::move(texts))
{
    // Posted once the window's texts are in the new language, so a dialog made now reads them.
    m_languageChanged = registerGlobalEvent<UpdateLang>([this](const UpdateLang &) { remakeDialogs(); });
}

UIX::~UIX()
{
    m_languageChanged.cancel();
    // The toast is a child of its window and may have gone with it; the pointer is then null and
    // the delete does nothing.
    delete m_toast.data();
}

QWidget *UIX::window() const
{
    return m_window ? m_window() : nullptr;
}

void UIX::showToast(const QString &message)
{
    if (message.isEmpty())
        return;
    present(message, false, defaultToastFontSize);
}

void UIX::showCenterToast(const QString &message, std::optional<double> fontSize)
{
    // An empty message leaves before the time is noted, so it does not count towards the debounce.
    if (message.isEmpty())
        return;
    // Every request counts, the dropped ones too: a steady stream of requests shows only its first.
    const qint64 now = TimerService::instance().nowMs();
    // With requests at 0, 200 and 400 ms only the first shows, as each later one is 200 ms after
    // its predecessor; one at 700 ms shows, since a gap of exactly 300 passes.
    const bool tooSoon = m_lastCentreRequestMs && now - *m_lastCentreRequestMs < centreToastDebounceMs;
    m_lastCentreRequestMs = now;
    if (tooSoon)
        return;
    present(message, true, fontSize.value_or(defaultToastFontSize));
}

void UIX::showCenterToastLang(LangKey key)
{
    showCenterToast(textOf(key), defaultToastFontSize);
}

void UIX::showToastLangFormat(LangKey key)
{
    // The text is shown as it stands, with no arguments filled in, and without the centred toasts'
    // debounce.
    showToast(textOf(key));
}

void UIX::present(const QString &message, bool centre, double fontSize)
{
    QWidget *window = this->window();
    if (!window) {
        LogX::w(QStringLiteral("UIX: no window for the toast \"%1\"").arg(message));
        return;
    }
    // A toast can only show inside its parent, so a different window gets a new one.
    if (!m_toast || m_toast->parentWidget() != window) {
        delete m_toast.data();
        m_toast = new ToastView(window);
    }
    m_toast->present(message, centre ? ToastView::Position::centre : ToastView::Position::bottom, fontSize);
    // For the process tests, which cannot see the window's texts.
    StartupTrace::record("toast", Json{{"text", message.toStdString()}, {"centre", centre}});
    // The two seconds count from this call: a toast at 0 ms followed by another at 1500 ms leaves
    // the window at 3500 ms.
    m_toastTimer = TimerService::instance().start(toastDisplayMs, false, [this] { hideToast(); });
}

void UIX::hideToast()
{
    // Runs inside the timer's own callback: the handle stays until the next toast replaces it.
    if (m_toast)
        m_toast->hide();
}

ToastView *UIX::shownToast() const
{
    // The widget is kept hidden between toasts, so its existence alone does not mean that one is
    // showing.
    return m_toast && m_toast->isVisible() ? m_toast.data() : nullptr;
}

QString UIX::textOf(LangKey key) const
{
    return m_texts ? m_texts->text(key) : langKeyName(key);
}

DialogOverlay *UIX::showDialog(QWidget *view, bool clickDismiss, QColor maskColor)
{
    return showOverlay(view, dialogOptions(clickDismiss, maskColor));
}

DialogOverlay *UIX::showDialog(DialogOverlay::ViewMaker make, bool clickDismiss, QColor maskColor)
{
    return showOverlay(std::move(make), dialogOptions(clickDismiss, maskColor));
}

DialogOverlay::Options UIX::dialogOptions(bool clickDismiss, QColor maskColor)
{
    DialogOverlay::Options options;
    options.clickDismiss = clickDismiss;
    options.maskColor = maskColor;
    return options;
}

DialogOverlay *UIX::showTagDialog(QWidget *view)
{
    return showOverlay(view, tagOptions());
}

DialogOverlay *UIX::showTagDialog(DialogOverlay::ViewMaker make)
{
    return showOverlay(std::move(make), tagOptions());
}

DialogOverlay::Options UIX::tagOptions()
{
    DialogOverlay::Options options;
    options.tag = QString::fromLatin1(chineseTextDialogTag);
    return options;
}

DialogOverlay *UIX::showOverlay(QWidget *view, DialogOverlay::Options options)
{
    QWidget *window = dialogWindow();
    if (!window) {
        // The call took ownership of the view, so it is freed here and the caller must not use it
        // after a null result.
        delete view;
        return nullptr;
    }
    return track(new DialogOverlay(window, view, std::move(options)));
}

DialogOverlay *UIX::showOverlay(DialogOverlay::ViewMaker make, DialogOverlay::Options options)
{
    QWidget *window = dialogWindow();
    // The maker has not run yet, so there is no view to free.
    if (!window)
        return nullptr;
    return track(new DialogOverlay(window, std::move(make), std::move(options)));
}

QWidget *UIX::dialogWindow() const
{
    QWidget *window = m_window ? m_window() : nullptr;
    if (!window)
        LogX::w(QStringLiteral("UIX: no window for the dialog"));
    return window;
}

DialogOverlay *UIX::track(DialogOverlay *dialog)
{
    // Appending keeps the newest dialog last, which both ways of closing rely on.
    m_dialogs.append(dialog);
    return dialog;
}

void UIX::remakeDialogs()
{
    // Walks a separate list, so a maker that opens another dialog does not change the one being
    // iterated.
    for (DialogOverlay *dialog : openDialogs())
        dialog->remakeView();
}

QList<DialogOverlay *> UIX::openDialogs() const
{
    QList<DialogOverlay *> open;
    for (const QPointer<DialogOverlay> &dialog : m_dialogs) {
        // A closed overlay may still exist as an object, so both conditions are checked.
        if (dialog && !dialog->isClosed())
            open.append(dialog.data());
    }
    return open;
}

QCoro::Task<> UIX::closeDialog()
{
    // Dropping dead and closed entries first makes the last entry an open dialog: with A open and
    // a later B already closed, A is the one dismissed.
    m_dialogs.removeIf([](const QPointer<DialogOverlay> &dialog) { return !dialog || dialog->isClosed(); });
    if (m_dialogs.isEmpty())
        co_return;
    // Taken off the list before it is dismissed, so another close call reaches the dialog below
    // it.
    QPointer<DialogOverlay> last = m_dialogs.takeLast();
    last->dismiss();
}

QCoro::Task<> UIX::closeDialog(QString tag)
{
    m_dialogs.removeIf([](const QPointer<DialogOverlay> &dialog) { return !dialog || dialog->isClosed(); });
    // Searches from the newest back and stops at one match: for tags a, b, a, closing "a" takes
    // index 2 and leaves index 0 open.
    for (qsizetype i = m_dialogs.size() - 1; i >= 0; --i) {
        if (m_dialogs[i]->tag() == tag) {
            m_dialogs.takeAt(i)->dismiss();
            co_return;
        }
    }
}

#include "moc_uix.cpp"
