#pragma once

#include <QString>

#include <functional>

// The window's error handler: every error no code caught becomes "PlatformError(<window>): ..."
// and is printed, then handed to `report` (the usage log, when the window has one).
class AppErrorHandler {
public:
    static void install(const QString &windowName, std::function<void(const QString &)> report);
};
