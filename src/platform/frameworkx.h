#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// The "frameworkx" native plug-in as the program calls it; forwards to FrameworkxPlatform's
// installed instance. Used on macOS to start Photoshop and to ask whether it runs.
class FrameworkX {
public:
    static QCoro::Task<std::optional<QString>> launchApplication(QString path);
    static QCoro::Task<bool> isProcessRunning();
};
