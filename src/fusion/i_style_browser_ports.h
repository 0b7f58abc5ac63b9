#pragma once

#include "core/lang_key.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class MoreStyleBloc;

// What the style browser's logic needs of its window: toasts, the main window, the window's own
// usage log, the style sheet, the advanced dialog and the file picker.
class IStyleBrowserPorts {
public:
    virtual ~IStyleBrowserPorts() = default;

    virtual void toast(const QString &text) = 0;
    // One of the program's texts, in the window's language.
    virtual void toast(LangKey text) = 0;
    virtual void centerToast(const QString &text) = 0;
    // A window message to the main window, without arguments ("advanced_changed").
    virtual void tellMainWindow(const QString &method) = 0;
    // The window's own usage log (the Photoshop insert's outcome).
    virtual void logUsage(const QString &event, const QString &value) = 0;

    // Shows the style sheet over the window for `bloc`; completes once it closed, however it closed.
    virtual QCoro::Task<> openStyleSheet(MoreStyleBloc &bloc) = 0;
    // Closes the style sheet if it shows.
    virtual void closeStyleSheet() = 0;
    // Shows the advanced dialog for `bloc`, not dismissed by a click outside it.
    virtual void showAdvancedDialog(MoreStyleBloc &bloc) = 0;
    // The system file picker for one picture; nothing when the user cancelled.
    virtual QCoro::Task<std::optional<QString>> pickPicture() = 0;
};
