#pragma once

#include "platform/os_family.h"

#include <QString>

#include <functional>
#include <optional>

// Checking a Photoshop executable for the installations list (the picker is FilePicker).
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

    // Whether `path` may be added as a new Photoshop installation on `system`: an existing file
    // (Windows) or application bundle (macOS) whose name holds "photoshop" in any case and ends in
    // ".exe" or ".app", not configured yet. `inMultiWindow` changes neither outcome nor message.
    static Check checkPSExecutable(const QString &path, const IsConfigured &isConfigured, bool inMultiWindow = false,
                                   System system = currentSystem());

    static System currentSystem();
};
