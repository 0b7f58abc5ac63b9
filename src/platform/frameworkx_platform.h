#pragma once

#include "core/swappable_service.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// The operations of the "frameworkx" native plug-in. The built-in one speaks the method channel of
// this system (MethodChannelFrameworkx); a test installs its own (setInstance). Failures of the
// native side reach the caller as MethodChannelError.
class FrameworkxPlatform : public SwappableService<FrameworkxPlatform> {
public:
    virtual ~FrameworkxPlatform() = default;

    // Starts the application at `path`; the native side's answer, none when it gave no text.
    virtual QCoro::Task<std::optional<QString>> launchApplication(QString path) = 0;
    // Whether Photoshop runs.
    virtual QCoro::Task<bool> isProcessRunning() = 0;

private:
    friend class SwappableService<FrameworkxPlatform>;
    static FrameworkxPlatform &builtIn();
};
