#pragma once

#include <QString>

#include <functional>

// The window's error handler: every error no code caught becomes "PlatformError(<window>): ..."
// and is printed, then handed to `report` (the usage log, when the window has one).
class AppErrorHandler {
public:
    // The longest error text the usage log receives, in characters. An event travels as the query
    // of one GET request, and a stack trace can run to many kilobytes.
    static constexpr qsizetype usageTextLimit = 2000;

    static void install(const QString &windowName, std::function<void(const QString &)> report);

    // The text the usage log receives for a report: secrets redacted, the user's home folder written
    // as "~" (it names the user), and at most usageTextLimit characters with the full length noted.
    static QString usageText(const QString &report);
};
