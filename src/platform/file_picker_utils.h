#pragma once

#include "platform/os_family.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

// Choosing and checking a Photoshop executable for the installations list.
class FilePickerUtils {
public:
    using System = OsFamily;

    // What a check answers: whether the path may be added, and the toast to show when not (empty
    // when there is none to show). The caller shows it through the window's toast service.
    struct Check {
        bool ok = false;
        QString toast;
    };

    // Whether a path is in the installations list already.
    using IsConfigured = std::function<bool(const QString &path)>;

    // Opens the system file picker for one file of any kind (or of the kinds `nameFilter` names,
    // as QFileDialog writes them: "Images (*.png *.jpg)"), without a nested event loop; the chosen
    // path, or nothing when the user cancelled. While a picker of this window is open a second
    // call answers nothing at once.
    static QCoro::Task<std::optional<QString>> open(QWidget *parent = nullptr, QString nameFilter = {});
    static bool isPickerOpen();

    // Whether `path` may be added as a new Photoshop installation on `system`: an existing file
    // (Windows) or application bundle (macOS) whose name holds "photoshop" in any case and ends in
    // ".exe" or ".app", not configured yet. `inMultiWindow` changes neither outcome nor message.
    static Check checkPSExecutable(const QString &path, const IsConfigured &isConfigured, bool inMultiWindow = false,
                                   System system = currentSystem());

    static System currentSystem();
};
