#pragma once

#include "support/virtual_timer_service.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class DialogOverlay;
class I18N;
class UIX;

// A shown window with the packaged language tables and its dialog service, for the dialogs that
// read their texts and pictures themselves.
class LanguageDialogWindow {
public:
    LanguageDialogWindow();
    ~LanguageDialogWindow();

    // A tap after the tap guard of the previous one has passed.
    void tap(QWidget *widget);
    void tapMask(DialogOverlay *overlay);
    static bool open(const QPointer<DialogOverlay> &overlay);

    VirtualTimerService clock;
    std::unique_ptr<QWidget> window;
    std::shared_ptr<I18N> texts;
    std::shared_ptr<UIX> uix;
};
