#pragma once

#include "core/event_bus.h"
#include "core/lang_key.h"
#include "ui/dialogs/dialog_overlay.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class I18N;
class TimerHandle;
class ToastView;
class QWidget;

// The window's toasts and dialogs. One toast shows at a time: a new one replaces it and it stays
// until two seconds after the latest. Centred toasts are debounced: one that comes less than
// 300 ms after the previous centred request (shown or dropped) is dropped, so a burst of the same
// failure shows once. Dialogs are overlays inside the window (DialogOverlay), never a nested event
// loop: showDialog returns at once and the caller learns the outcome from its view's callbacks, the
// overlay's closed() signal or untilClosed().
//
// A dialog shown from a maker follows the window's language: when the window has loaded another
// language (UpdateLang on its bus) every such dialog still open is made again in it, with the
// same actions. A dialog shown as a made view redraws itself with its own logic.
//
// Time comes from the process's TimerService, so tests move it by hand.
class UIX : public QObject {
    Q_OBJECT
public:
    static constexpr const char *serviceName = "UIX";
    static constexpr const char *chineseTextDialogTag = "chineseTextDialog";
    static constexpr int toastDisplayMs = 2000;
    static constexpr int centreToastDebounceMs = 300;
    static constexpr double defaultToastFontSize = 16;

    // `window` answers the window the toasts and dialogs show in: it may not exist yet when the
    // service is made, and a window without one drops them with a log line. Without `texts` a
    // language key shows its own name.
    UIX(std::function<QWidget *()> window, std::shared_ptr<I18N> texts);
    ~UIX() override;

    // Nothing shows for an empty message, and a toast already showing stays as it is.
    void showToast(const QString &message);
    void showCenterToast(const QString &message, std::optional<double> fontSize = std::nullopt);
    void showCenterToastLang(LangKey key);
    void showToastLangFormat(LangKey key);

    // Shows `view` (taking it) in the window's centre over the mask; null when there is no window.
    DialogOverlay *showDialog(QWidget *view, bool clickDismiss = true,
                              QColor maskColor = QColor::fromRgba(0x80000000));
    // The same with the view `make` makes, made again whenever the window's language changes.
    DialogOverlay *showDialog(DialogOverlay::ViewMaker make, bool clickDismiss = true,
                              QColor maskColor = QColor::fromRgba(0x80000000));
    // The two-button confirmation of a prompt with Chinese text, under its tag.
    DialogOverlay *showTagDialog(QWidget *view);
    DialogOverlay *showTagDialog(DialogOverlay::ViewMaker make);
    // Shows `view` with every option of the overlay (a tag of the caller's, a bottom sheet).
    DialogOverlay *showOverlay(QWidget *view, DialogOverlay::Options options);
    DialogOverlay *showOverlay(DialogOverlay::ViewMaker make, DialogOverlay::Options options);

    // Closes the most recently opened dialog still open; with a tag, the most recent of that tag.
    // Completes once it is closed (at once when there is none).
    QCoro::Task<> closeDialog();
    QCoro::Task<> closeDialog(QString tag);

    // The window the toasts and dialogs show in; null before it exists.
    QWidget *window() const;

    // The open dialogs, oldest first.
    QList<DialogOverlay *> openDialogs() const;
    // The window's toast while it shows; null otherwise.
    ToastView *shownToast() const;

private:
    static DialogOverlay::Options dialogOptions(bool clickDismiss, QColor maskColor);
    static DialogOverlay::Options tagOptions();
    // The window of the dialogs; null, with a log line, when there is none.
    QWidget *dialogWindow() const;
    DialogOverlay *track(DialogOverlay *dialog);
    // Makes every open dialog that has a maker again, in the language now loaded.
    void remakeDialogs();
    void present(const QString &message, bool centre, double fontSize);
    void hideToast();
    QString textOf(LangKey key) const;

    std::function<QWidget *()> m_window;
    std::shared_ptr<I18N> m_texts;
    QPointer<ToastView> m_toast;
    std::unique_ptr<TimerHandle> m_toastTimer;
    std::optional<qint64> m_lastCentreRequestMs;
    QList<QPointer<DialogOverlay>> m_dialogs;
    Subscription m_languageChanged;
};
