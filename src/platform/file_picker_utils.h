#pragma once

#include "core/lang_key.h"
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
    // The window's text of a language key.
    using Texts = std::function<QString(LangKey)>;

    // The plug-in simulator's program, and the demo's launcher of it: what stands in for Photoshop
    // on a system without one.
    static constexpr const char *simulatorName = "ps-sim";

    // Whether `path` (blanks around it left out) may be added as a new Photoshop installation on
    // `system`: an existing file (Windows) or application bundle (macOS) whose name holds
    // "photoshop" in any case and ends in ".exe" or ".app", not configured yet; elsewhere an
    // existing executable file whose name holds "photoshop" in any case or is simulatorName, not
    // configured yet. A path to nothing is refused as missing; anything else that is not the
    // program, a folder too, with selectionTip. `inMultiWindow` changes neither outcome nor
    // message. `texts` words the toast of a path not chosen on a system other than Windows and
    // macOS in the window's language: where to look for this build's stand-in.
    static Check checkPSExecutable(const QString &path, const IsConfigured &isConfigured, bool inMultiWindow = false,
                                   System system = currentSystem(), const Texts &texts = {});

    // The toast that asks for the Photoshop program of `system` (see checkPSExecutable).
    static QString selectionTip(System system, const Texts &texts);

    static System currentSystem();
};
